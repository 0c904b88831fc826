// GetStreamUri: the daemon's stream address behind the scheme that the
// requested transport protocol selects.  The profile token and the stream
// type are only tested, never sent: every profile gets the same address.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/media.h"
#include "services/media/mediadocs.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"
#include "soapxml/xmlvalue.h"

namespace media {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kGetStreamUriResponse[] =
    ENVELOPE_MEDIA SOAP_BODY_START
    "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>%d</tt:InvalidAfterConnect>"
    "<tt:InvalidAfterReboot>%d</tt:InvalidAfterReboot><tt:Timeout>%s</tt:Timeout></trt:MediaUri>"
    "</trt:GetStreamUriResponse>" SOAP_END CRLF;

constexpr const char kInvalidProfileToken[] = "INVALID_PROFILE";
constexpr const char kInvalidProfileDetail[] = "The requested profile token ProfileToken does not exist.";
constexpr const char kConflictingStream[] = "RTP-Unicast";
constexpr const char kConflictingProtocol[] = "RTP";
constexpr const char kStreamConflictReason[] = "StreamConflict";
constexpr const char kStreamConflictDetail[] =
    "Specification of StreamType or Transport part in StreamSetup causes conflict with other streams.";

// ProfileToken and Stream go to the small scratch buffer, so that the
// protocol stays in the value buffer.
int readscratch(Request& r, const char* name) {
  return soapxml::getxmlvalue(r.text, nullptr, name, r.smallscratch, static_cast<int>(sizeof r.smallscratch));
}

}  // namespace

Outcome GetStreamUri(Request& r) {
  // A missing Protocol leaves the value buffer empty: scheme "rtsp://".
  if (cgi::readvalue(r, "Protocol") > 0 && readscratch(r, "ProfileToken") > 0) {
    if (std::strcmp(r.smallscratch, kInvalidProfileToken) == 0)
      return cgi::fault3(r, cgi::standardfault::kNoProfile, cgi::subcode::kInvalidArgVal,
                         cgi::subsubcode::kNoProfile, kNoProfileReason, kInvalidProfileDetail);
    if (readscratch(r, "Stream") > 0 && std::strcmp(r.smallscratch, kConflictingStream) == 0 &&
        std::strcmp(r.valuebuf, kConflictingProtocol) == 0)
      return cgi::fault3(r, cgi::standardfault::kStreamConflict, cgi::subcode::kInvalidArgVal,
                         cgi::subsubcode::kOperationProhibited, kStreamConflictReason, kStreamConflictDetail);
  }
  ONVIF_STREAM_URI_S uri{};
  if (KV_GetStreamUri(r.valuebuf, &uri) != 0) return failnoprofile(r);
  const int afterconnect = uri.InvalidAfterConnect, afterreboot = uri.InvalidAfterReboot;
  soapxml::formatinto(r.response, sizeof r.response, kGetStreamUriResponse, fieldstr(uri.Uri), afterconnect,
                      afterreboot, fieldstr(uri.Timeout));
  return Outcome::respond;
}

}  // namespace media
