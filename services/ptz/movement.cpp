// PTZ movement and status: AbsoluteMove, RelativeMove, ContinuousMove, Stop,
// GetStatus.  None of them fails; all go on with the next pair.
#include "ipc/kv.h"
#include "services/ptz/ptz.h"
#include "services/ptz/ptzcommon.h"
#include "services/ptz/scaled.h"

namespace ptz {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kAbsoluteMoveResponse[] =
    PTZ_DOCUMENT("<tds:AbsoluteMoveResponse></tds:AbsoluteMoveResponse>");
constexpr const char kRelativeMoveResponse[] =
    PTZ_DOCUMENT("<tds:RelativeMoveResponse></tds:RelativeMoveResponse>");
constexpr const char kContinuousMoveResponse[] =
    PTZ_DOCUMENT("<tds:ContinuousMoveResponse></tds:ContinuousMoveResponse>");
constexpr const char kStopResponse[] = PTZ_DOCUMENT("<tds:StopResponse></tds:StopResponse>");
constexpr const char kGetStatusResponse[] = PTZ_DOCUMENT(
    "<tds:GetStatusResponse><tt:PTZStatus><tt:Position>"
    "<tt:PanTilt><tt:x>%d</tt:x><tt:y>%d</tt:y><tt:space>%s</tt:space></tt:PanTilt>"
    "<tt:Zoom><tt:x>%d</tt:x><tt:space>%s</tt:space></tt:Zoom>"
    "</tt:Position><tt:MoveStatus><tt:PanTilt>%s</tt:PanTilt><tt:Zoom>%s</tt:Zoom></tt:MoveStatus>"
    "<tt:Error>%s</tt:Error><tt:UtcTime>%s</tt:UtcTime>"
    "</tt:PTZStatus></tds:GetStatusResponse>");

// A present value with the scaled conversion; false when it is missing.
bool readscaled(Request& r, const char* name, const char* path, float factor, int* out) {
  if (cgi::readvalue(r, name, path) <= 0) return false;
  *out = scaled(r.valuebuf, factor);
  return true;
}

}  // namespace

Outcome AbsoluteMove(Request& r) {
  ONVIF_PTZ_MOVE_S move{};
  readtext(r, "ProfileToken", nullptr, move.ProfileToken);
  readvector(r, "/Destination/PanTilt/", "/Destination/Zoom/", move.target);
  readvector(r, "/Speed/PanTilt/", "/Speed/Zoom/", move.Speed);
  KV_AbsoluteMove(&move);
  soapxml::copyfield(r.response, kAbsoluteMoveResponse);
  return Outcome::nextpair;
}

Outcome RelativeMove(Request& r) {
  ONVIF_PTZ_MOVE_S move{};
  readtext(r, "ProfileToken", nullptr, move.ProfileToken);
  int n;
  if (readscaled(r, "x", "/Translation/PanTilt/", kScalePanTilt, &n)) move.target.PanTilt.x = n;
  if (readscaled(r, "y", "/Translation/PanTilt/", kScalePanTilt, &n)) move.target.PanTilt.y = n;
  readtext(r, "space", "/Translation/PanTilt/", move.target.PanTilt.space);
  if (readscaled(r, "x", "/Translation/Zoom/", kScaleZoomTranslation, &n)) move.target.Zoom.x = n;
  readtext(r, "space", "/Translation/Zoom/", move.target.Zoom.space);
  if (readscaled(r, "x", "/Speed/PanTilt/", kScalePanTilt, &n)) move.Speed.PanTilt.x = n;
  if (readscaled(r, "y", "/Speed/PanTilt/", kScalePanTilt, &n)) move.Speed.PanTilt.y = n;
  readtext(r, "space", "/Speed/PanTilt/", move.Speed.PanTilt.space);
  if (readscaled(r, "x", "/Speed/Zoom/", kScalePanTilt, &n)) move.Speed.Zoom.x = n;
  readtext(r, "space", "/Speed/Zoom/", move.Speed.Zoom.space);
  KV_RelativeMove(&move);
  soapxml::copyfield(r.response, kRelativeMoveResponse);
  return Outcome::nextpair;
}

Outcome ContinuousMove(Request& r) {
  ONVIF_PTZ_CONTINUOUS_MOVE_S move{};
  readtext(r, "ProfileToken", nullptr, move.ProfileToken);
  readvector(r, "/Velocity/PanTilt/", "/Velocity/Zoom/", move.Velocity);
  readtext(r, "Timeout", nullptr, move.Timeout);
  KV_ContinuousMove(&move);
  soapxml::copyfield(r.response, kContinuousMoveResponse);
  return Outcome::nextpair;
}

Outcome Stop(Request& r) {
  ONVIF_PTZ_STOP_S stop{};
  readtext(r, "ProfileToken", nullptr, stop.ProfileToken);
  int n;
  if (readint(r, "PanTilt", nullptr, &n)) stop.PanTilt = n;
  if (readint(r, "Zoom", nullptr, &n)) stop.Zoom = n;
  KV_PTZStop(&stop);
  soapxml::copyfield(r.response, kStopResponse);
  return Outcome::nextpair;
}

Outcome GetStatus(Request& r) {
  ONVIF_PTZ_STATUS_S status{};
  // Read and kept in the record, but the command carries no payload.
  readtext(r, "ProfileToken", nullptr, status.ProfileToken);
  KV_GetPTZStatus(&status);
  ONVIF_PTZ_VECTOR_S& at = status.Position;
  soapxml::formatinto(r.response, sizeof r.response, kGetStatusResponse, at.PanTilt.x, at.PanTilt.y,
                      soapxml::fieldstr(at.PanTilt.space), at.Zoom.x, soapxml::fieldstr(at.Zoom.space),
                      soapxml::fieldstr(status.MoveStatus.PanTilt), soapxml::fieldstr(status.MoveStatus.Zoom),
                      soapxml::fieldstr(status.Error), soapxml::fieldstr(status.UtcTime));
  return Outcome::nextpair;
}

}  // namespace ptz
