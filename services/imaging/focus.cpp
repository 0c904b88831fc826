// Focus: Move, GetMoveOptions, and the imaging Stop and GetStatus (reached
// through the namespace routing of cgi/routing.cpp).
#include "ipc/kv.h"
#include "records/imaging.h"
#include "services/imaging/imaging.h"
#include "services/imaging/values.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace imaging {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kMoveResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START "<tds:MoveResponse></tds:MoveResponse>" SOAP_END CRLF;

constexpr const char kGetMoveOptionsResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetMoveOptionsResponse><tt:MoveOptions VideoSourceToken=\"%s\">"
    "<tt:Absolute><tt:Position>" RANGE "</tt:Position><tt:Speed>" RANGE "</tt:Speed></tt:Absolute>"
    "<tt:Relative><tt:Distance>" RANGE "</tt:Distance><tt:Speed>" RANGE "</tt:Speed></tt:Relative>"
    "<tt:Continuous><tt:Speed>" RANGE "</tt:Speed></tt:Continuous>"
    "</tt:MoveOptions></tds:GetMoveOptionsResponse>" SOAP_END CRLF;

constexpr const char kStopResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START "<tds:StopResponse></tds:StopResponse>" SOAP_END CRLF;

constexpr const char kGetStatusResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetStatusResponse><tt:Status><tt:FocusStatus><tt:Position>%d</tt:Position>"
    "<tt:MoveStatus>%s</tt:MoveStatus><tt:Error>%s</tt:Error></tt:FocusStatus></tt:Status>"
    "</tds:GetStatusResponse>" SOAP_END CRLF;

// The standard form.  A focus move status the daemon leaves empty goes out
// as UNKNOWN, the schema requires one.
constexpr const char kMoveStandard[] = IMAGING_STANDARD_DOCUMENT("<timg:MoveResponse></timg:MoveResponse>");
constexpr const char kGetMoveOptionsStandard[] = IMAGING_STANDARD_DOCUMENT(
    "<timg:GetMoveOptionsResponse><timg:MoveOptions>"
    "<tt:Absolute><tt:Position>" RANGE "</tt:Position><tt:Speed>" RANGE "</tt:Speed></tt:Absolute>"
    "<tt:Relative><tt:Distance>" RANGE "</tt:Distance><tt:Speed>" RANGE "</tt:Speed></tt:Relative>"
    "<tt:Continuous><tt:Speed>" RANGE "</tt:Speed></tt:Continuous>"
    "</timg:MoveOptions></timg:GetMoveOptionsResponse>");
constexpr const char kStopStandard[] = IMAGING_STANDARD_DOCUMENT("<timg:StopResponse></timg:StopResponse>");
constexpr const char kGetStatusStandard[] = IMAGING_STANDARD_DOCUMENT(
    "<timg:GetStatusResponse><timg:Status><tt:FocusStatus20><tt:Position>%d</tt:Position>"
    "<tt:MoveStatus>%s</tt:MoveStatus><tt:Error>%s</tt:Error></tt:FocusStatus20></timg:Status>"
    "</timg:GetStatusResponse>");
constexpr const char kUnknownMoveStatus[] = "UNKNOWN";

}  // namespace

Outcome Move(Request& r) {
  ONVIF_IMAGING_MOVE_S rec{};
  int v = 0;
  readtoken(r, rec.VideoSourceToken);
  if (readint(r, "Position", "/Focus/Absolute/", &v)) rec.Absolute.Position = v;
  if (readint(r, "Speed", "/Focus/Absolute/", &v)) rec.Absolute.Speed = v;
  if (readint(r, "Distance", "/Focus/Relative/", &v)) rec.Relative.Distance = v;
  if (readint(r, "Speed", "/Focus/Relative/", &v)) rec.Relative.Speed = v;
  if (readint(r, "Speed", "/Focus/Continuous/", &v)) rec.Continuous.Speed = v;
  KV_ImagingMove(&rec);
  soapxml::copyfield(r.response, cgi::standard(r) ? kMoveStandard : kMoveResponse);
  return Outcome::respond;
}

Outcome GetMoveOptions(Request& r) {
  ONVIF_IMAGING_MOVE_OPTIONS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_GetMoveOptions(&rec);
  auto mn = [](records::Range range) { return int{range.Min}; };
  auto mx = [](records::Range range) { return int{range.Max}; };
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response, kGetMoveOptionsStandard, mn(rec.Absolute.Position),
                        mx(rec.Absolute.Position), mn(rec.Absolute.Speed), mx(rec.Absolute.Speed),
                        mn(rec.Relative.Distance), mx(rec.Relative.Distance), mn(rec.Relative.Speed),
                        mx(rec.Relative.Speed), mn(rec.Continuous.Speed), mx(rec.Continuous.Speed));
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetMoveOptionsResponse, soapxml::fieldstr(rec.VideoSourceToken),
                      mn(rec.Absolute.Position), mx(rec.Absolute.Position), mn(rec.Absolute.Speed),
                      mx(rec.Absolute.Speed), mn(rec.Relative.Distance), mx(rec.Relative.Distance),
                      mn(rec.Relative.Speed), mx(rec.Relative.Speed), mn(rec.Continuous.Speed),
                      mx(rec.Continuous.Speed));
  return Outcome::respond;
}

Outcome Stop(Request& r) {
  ONVIF_IMAGING_MOVE_OPTIONS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_ImagingStop(&rec);
  soapxml::copyfield(r.response, cgi::standard(r) ? kStopStandard : kStopResponse);
  return Outcome::respond;
}

Outcome GetStatus(Request& r) {
  ONVIF_IMAGING_STATUS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_GetImagingStatus(&rec);
  if (cgi::standard(r)) {
    const char* status = soapxml::fieldstr(rec.MoveStatus);
    soapxml::formatinto(r.response, sizeof r.response, kGetStatusStandard, int{rec.Position},
                        *status != 0 ? status : kUnknownMoveStatus, soapxml::fieldstr(rec.Error));
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetStatusResponse, int{rec.Position},
                      soapxml::fieldstr(rec.MoveStatus), soapxml::fieldstr(rec.Error));
  return Outcome::respond;
}

}  // namespace imaging
