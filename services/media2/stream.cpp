// GetStreamUri, GetSnapshotUri and SetSynchronizationPoint.
//
// The daemon gives one stream address for every profile; the protocols map
// onto its stream call as the first media service's transports do: RTP over
// UDP, unicast or (where the daemon streams multicast) multicast, is its
// "UDP", RTSP over TCP its "RTSP", RTSP over HTTP its "HTTP" (ipc/kv.h,
// KV_GetStreamUri), so that a client gets the same address from either
// service.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "records/media.h"
#include "services/media/snapshot.h"
#include "services/media2/media2.h"
#include "services/media2/media2docs.h"
#include "soapxml/writer.h"

namespace media2 {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kGetStreamUriResponse[] =
    MEDIA2_BODY("<tr2:GetStreamUriResponse><tr2:Uri>%s</tr2:Uri></tr2:GetStreamUriResponse>");
constexpr const char kGetSnapshotUriResponse[] =
    MEDIA2_BODY("<tr2:GetSnapshotUriResponse><tr2:Uri>%s</tr2:Uri></tr2:GetSnapshotUriResponse>");
constexpr const char kSetSynchronizationPointResponse[] = "tr2:SetSynchronizationPointResponse";

// The daemon's protocol name for each transport (ipc/kv.h, KV_GetStreamUri).
struct Transport {
  const char* protocol;  // as the request names it
  const char* daemon;
  bool multicast;
};
constexpr Transport kTransports[] = {
    {"RtspUnicast", "UDP", false},
    {"RTSP", "RTSP", false},
    {"RtspMulticast", "UDP", true},
    {"RtspOverHttp", "HTTP", false},
};

}  // namespace

Outcome GetStreamUri(Request& r) {
  if (cgi::readvalue(r, "Protocol") < 1) return failinvalidstreamsetup(r);
  const Transport* transport = nullptr;
  for (const Transport& t : kTransports)
    if (std::strcmp(t.protocol, r.valuebuf) == 0) transport = &t;
  if (transport == nullptr) return failinvalidstreamsetup(r);
  if (transport->multicast) {
    ONVIF_CAPABILITIES_S c{};
    KV_GetCapabilities(&c);
    if (c.Media.RTPMulticast == 0) return failinvalidstreamsetup(r);
  }
  ONVIF_PROFILES_S p{};
  p.index = 3;
  if (cgi::readvalue(r, "ProfileToken") < 1) return failnoprofile(r);
  cgi::storetext(r, p.token);
  if (KV_GetProfile(&p) != 0) return failnoprofile(r);
  ONVIF_STREAM_URI_S uri{};
  if (KV_GetStreamUri(transport->daemon, &uri) != 0) return cgi::failnotsupported(r);
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetStreamUriResponse, fieldstr(uri.Uri));
  return Outcome::respond;
}

// The address the first media service gives (services/media/snapshot.h),
// for a profile the daemon has.
Outcome GetSnapshotUri(Request& r) {
  ONVIF_PROFILES_S p{};
  p.index = 3;
  if (cgi::readvalue(r, "ProfileToken") < 1) return failnoprofile(r);
  cgi::storetext(r, p.token);
  if (!media::hassnapshot()) return cgi::failnotsupported(r);
  if (KV_GetProfile(&p) != 0) return failnoprofile(r);
  if (media::snapshoturi(soapxml::fieldtext(p.token), r.scratch, sizeof r.scratch) <= 0)
    return cgi::failnotsupported(r);
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetSnapshotUriResponse, r.scratch);
  return Outcome::respond;
}

Outcome SetSynchronizationPoint(Request& r) {
  ONVIF_PROFILES_S p{};
  p.index = 3;
  if (cgi::readvalue(r, "ProfileToken") < 1) return failnoprofile(r);
  cgi::storetext(r, p.token);
  if (KV_GetProfile(&p) != 0) return failnoprofile(r);
  KV_SetSynchronizationPoint();
  respondempty(r, kSetSynchronizationPointResponse);
  return Outcome::respond;
}

}  // namespace media2
