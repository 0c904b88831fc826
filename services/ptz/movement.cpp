// PTZ movement and status: AbsoluteMove, RelativeMove, ContinuousMove, Stop,
// GetStatus.  None of them fails; all go on with the next pair.
#include <string_view>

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

constexpr const char kAbsoluteMoveStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:AbsoluteMoveResponse></tptz:AbsoluteMoveResponse>");
constexpr const char kRelativeMoveStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:RelativeMoveResponse></tptz:RelativeMoveResponse>");
constexpr const char kContinuousMoveStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:ContinuousMoveResponse></tptz:ContinuousMoveResponse>");
constexpr const char kStopStandard[] = PTZ_STANDARD_DOCUMENT("<tptz:StopResponse></tptz:StopResponse>");
// The position as attributes; a move status the daemon leaves empty is
// left out (the schema knows IDLE, MOVING and UNKNOWN only).
constexpr const char kGetStatusStandardStart[] =
    PTZ_STANDARD_START "<tptz:GetStatusResponse><tptz:PTZStatus><tt:Position>";
constexpr const char kGetStatusStandardMoveStart[] = "</tt:Position><tt:MoveStatus>";
constexpr const char kGetStatusStandardPanTilt[] = "<tt:PanTilt>%s</tt:PanTilt>";
constexpr const char kGetStatusStandardZoom[] = "<tt:Zoom>%s</tt:Zoom>";
constexpr const char kGetStatusStandardEnd[] =
    "</tt:MoveStatus><tt:Error>%s</tt:Error><tt:UtcTime>%s</tt:UtcTime></tptz:PTZStatus></tptz:GetStatusResponse>"
    PTZ_STANDARD_END;

// The standard or the specified document of an operation.
const char* form(const Request& r, const char* standard, const char* specified) {
  return cgi::standard(r) ? standard : specified;
}

void renderstatus(Request& r, ONVIF_PTZ_STATUS_S& status, const VectorAxes& position) {
  r.response[0] = 0;
  soapxml::Writer w(r.response);
  const char* pantilt = soapxml::fieldstr(status.MoveStatus.PanTilt);
  const char* zoom = soapxml::fieldstr(status.MoveStatus.Zoom);
  bool whole = w.put(kGetStatusStandardStart) && writegenericvector(w, status.Position, position) &&
               w.put(kGetStatusStandardMoveStart) && (*pantilt == 0 || w.printf(kGetStatusStandardPanTilt, pantilt)) &&
               (*zoom == 0 || w.printf(kGetStatusStandardZoom, zoom)) &&
               w.printf(kGetStatusStandardEnd, soapxml::fieldstr(status.Error), soapxml::fieldstr(status.UtcTime));
  if (!whole) r.response[0] = 0;
}

// A present coordinate with the scaled conversion; false when it is missing.
bool readscaled(Request& r, const char* name, const char* path, const VectorAt& at, const char* element,
                float factor, int* out) {
  if (!readcoordinate(r, name, path, at, element)) return false;
  *out = scaled(r.valuebuf, factor);
  return true;
}

// A present stop flag: a number, and in the standard form also an
// xs:boolean ("true" is 1, "false" 0).
bool readflag(Request& r, const char* name, int* out) {
  if (!readint(r, name, nullptr, out)) return false;
  std::string_view v = soapxml::fieldtext(r.valuebuf);
  while (!v.empty() && (v.front() == ' ' || (v.front() >= '\t' && v.front() <= '\r'))) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || (v.back() >= '\t' && v.back() <= '\r'))) v.remove_suffix(1);
  if (cgi::standard(r) && (v == "true" || v == "false")) *out = v == "true" ? 1 : 0;
  return true;
}

template <std::size_t N>
void readspace(Request& r, const char* path, const VectorAt& at, const char* element, char (&field)[N]) {
  if (readcoordinate(r, "space", path, at, element)) cgi::storetext(r, field);
}

}  // namespace

Outcome AbsoluteMove(Request& r) {
  ONVIF_PTZ_MOVE_S move{};
  readtext(r, "ProfileToken", nullptr, move.ProfileToken);
  const VectorAt destination{"/Destination/PanTilt/", "/Destination/Zoom/", "/Destination/", "/Position/"};
  const VectorAt speed{"/Speed/PanTilt/", "/Speed/Zoom/", "/Speed/", nullptr};
  if (cgi::standard(r)) {
    Axes axes{};
    profileaxes(move.ProfileToken, axes);
    readgenericvector(r, destination, move.target, axes.position);
    readgenericvector(r, speed, move.Speed, axes.speed);
  } else {
    readvector(r, destination, move.target);
    readvector(r, speed, move.Speed);
  }
  KV_AbsoluteMove(&move);
  soapxml::copyfield(r.response, form(r, kAbsoluteMoveStandard, kAbsoluteMoveResponse));
  return Outcome::nextpair;
}

Outcome RelativeMove(Request& r) {
  ONVIF_PTZ_MOVE_S move{};
  readtext(r, "ProfileToken", nullptr, move.ProfileToken);
  const VectorAt translation{"/Translation/PanTilt/", "/Translation/Zoom/", "/Translation/", nullptr};
  const VectorAt speed{"/Speed/PanTilt/", "/Speed/Zoom/", "/Speed/", nullptr};
  if (cgi::standard(r)) {
    Axes axes{};
    profileaxes(move.ProfileToken, axes);
    readgenericvector(r, translation, move.target, axes.translation);
    readgenericvector(r, speed, move.Speed, axes.speed);
    KV_RelativeMove(&move);
    soapxml::copyfield(r.response, kRelativeMoveStandard);
    return Outcome::nextpair;
  }
  int n;
  if (readscaled(r, "x", translation.pantilt, translation, "PanTilt", kScalePanTilt, &n)) move.target.PanTilt.x = n;
  if (readscaled(r, "y", translation.pantilt, translation, "PanTilt", kScalePanTilt, &n)) move.target.PanTilt.y = n;
  readspace(r, translation.pantilt, translation, "PanTilt", move.target.PanTilt.space);
  if (readscaled(r, "x", translation.zoom, translation, "Zoom", kScaleZoomTranslation, &n)) move.target.Zoom.x = n;
  readspace(r, translation.zoom, translation, "Zoom", move.target.Zoom.space);
  if (readscaled(r, "x", speed.pantilt, speed, "PanTilt", kScalePanTilt, &n)) move.Speed.PanTilt.x = n;
  if (readscaled(r, "y", speed.pantilt, speed, "PanTilt", kScalePanTilt, &n)) move.Speed.PanTilt.y = n;
  readspace(r, speed.pantilt, speed, "PanTilt", move.Speed.PanTilt.space);
  if (readscaled(r, "x", speed.zoom, speed, "Zoom", kScalePanTilt, &n)) move.Speed.Zoom.x = n;
  readspace(r, speed.zoom, speed, "Zoom", move.Speed.Zoom.space);
  KV_RelativeMove(&move);
  soapxml::copyfield(r.response, form(r, kRelativeMoveStandard, kRelativeMoveResponse));
  return Outcome::nextpair;
}

Outcome ContinuousMove(Request& r) {
  ONVIF_PTZ_CONTINUOUS_MOVE_S move{};
  readtext(r, "ProfileToken", nullptr, move.ProfileToken);
  const VectorAt velocity{"/Velocity/PanTilt/", "/Velocity/Zoom/", "/Velocity/", nullptr};
  if (cgi::standard(r)) {
    Axes axes{};
    profileaxes(move.ProfileToken, axes);
    readgenericvector(r, velocity, move.Velocity, axes.velocity);
  } else {
    readvector(r, velocity, move.Velocity);
  }
  readtext(r, "Timeout", nullptr, move.Timeout);
  KV_ContinuousMove(&move);
  soapxml::copyfield(r.response, form(r, kContinuousMoveStandard, kContinuousMoveResponse));
  return Outcome::nextpair;
}

Outcome Stop(Request& r) {
  ONVIF_PTZ_STOP_S stop{};
  readtext(r, "ProfileToken", nullptr, stop.ProfileToken);
  int n;
  if (readflag(r, "PanTilt", &n)) stop.PanTilt = n;
  if (readflag(r, "Zoom", &n)) stop.Zoom = n;
  KV_PTZStop(&stop);
  soapxml::copyfield(r.response, form(r, kStopStandard, kStopResponse));
  return Outcome::nextpair;
}

Outcome GetStatus(Request& r) {
  ONVIF_PTZ_STATUS_S status{};
  // Read and kept in the record, but the command carries no payload.
  readtext(r, "ProfileToken", nullptr, status.ProfileToken);
  if (cgi::standard(r)) {
    Axes axes{};
    profileaxes(status.ProfileToken, axes, false);
    KV_GetPTZStatus(&status);
    renderstatus(r, status, axes.position);
    return Outcome::nextpair;
  }
  KV_GetPTZStatus(&status);
  ONVIF_PTZ_VECTOR_S& at = status.Position;
  soapxml::formatinto(r.response, sizeof r.response, kGetStatusResponse, at.PanTilt.x, at.PanTilt.y,
                      soapxml::fieldstr(at.PanTilt.space), at.Zoom.x, soapxml::fieldstr(at.Zoom.space),
                      soapxml::fieldstr(status.MoveStatus.PanTilt), soapxml::fieldstr(status.MoveStatus.Zoom),
                      soapxml::fieldstr(status.Error), soapxml::fieldstr(status.UtcTime));
  return Outcome::nextpair;
}

}  // namespace ptz
