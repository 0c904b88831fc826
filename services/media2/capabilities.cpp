// GetServiceCapabilities: what this service carries out.  It claims
// snapshots when the device has a snapshot address, no rotation, source
// mode, OSD or mask support, and streams by RTSP as the daemon's capability
// record says.
#include "cgi/request.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/standard.h"
#include "services/media/snapshot.h"
#include "services/media2/media2.h"
#include "services/media2/media2docs.h"
#include "soapxml/writer.h"

namespace media2 {

namespace {

// The configuration kinds that profiles hold here, and as many profiles as
// the lists give out.
constexpr const char kCapabilities[] =
    "<tr2:Capabilities SnapshotUri=\"%s\" Rotation=\"false\" VideoSourceMode=\"false\" OSD=\"false\""
    " TemporaryOSDText=\"false\" Mask=\"false\" SourceMask=\"false\">"
    "<tr2:ProfileCapabilities MaximumNumberOfProfiles=\"%d\""
    " ConfigurationsSupported=\"VideoSource VideoEncoder AudioSource AudioEncoder PTZ\"/>"
    "<tr2:StreamingCapabilities RTSPStreaming=\"%s\" RTPMulticast=\"%s\" RTP_RTSP_TCP=\"%s\""
    " NonAggregateControl=\"false\" AutoStartMulticast=\"false\"/></tr2:Capabilities>";

constexpr const char kGetServiceCapabilitiesResponse[] =
    MEDIA2_BODY("<tr2:GetServiceCapabilitiesResponse>%-s</tr2:GetServiceCapabilitiesResponse>");

}  // namespace

bool printcapabilities(soapxml::Writer& w, const ONVIF_CAPABILITIES_S& c) {
  // RTSP streaming is RTP over RTSP, over TCP or interleaved.
  const int rtsp = c.Media.RTP_TCP != 0 || c.Media.RTP_RTSP_TCP != 0;
  return w.print<kCapabilities>(device::xsbool(media::hassnapshot()), cgi::kMaxListEntries, device::xsbool(rtsp), device::xsbool(c.Media.RTPMulticast),
                                device::xsbool(c.Media.RTP_RTSP_TCP));
}

cgi::Outcome GetServiceCapabilities(cgi::Request& r) {
  ONVIF_CAPABILITIES_S c{};
  KV_GetCapabilities(&c);
  r.fragment[0] = 0;
  soapxml::Writer fragment(r.fragment);
  printcapabilities(fragment, c);
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetServiceCapabilitiesResponse, r.fragment);
  return cgi::Outcome::respond;
}

}  // namespace media2
