// PTZ presets, home position and auxiliary commands: SetPreset, GetPresets,
// GotoPreset, RemovePreset, GotoHomePosition, SetHomePosition,
// SendAuxiliaryCommand.  All go on with the next pair; only GetPresets fails.
#include <cstring>

#include "ipc/kv.h"
#include "services/ptz/ptz.h"
#include "services/ptz/ptzcommon.h"

namespace ptz {

namespace {

using cgi::Outcome;
using cgi::Request;

// The preset's name is never printed.
constexpr const char kPreset[] =
    "<tt:PTZPreset token=\"%s\"><tt:Name></tt:Name><tt:PTZPosition>"
    "<tt:PanTilt><tt:x>%d</tt:x><tt:y>%d</tt:y><tt:space>%s</tt:space></tt:PanTilt>"
    "<tt:Zoom><tt:x>%d</tt:x><tt:space>%s</tt:space></tt:Zoom></tt:PTZPosition></tt:PTZPreset>";

constexpr const char kSetPresetResponse[] = PTZ_DOCUMENT("<tds:SetPresetResponse></tds:SetPresetResponse>");
constexpr const char kGetPresetsResponse[] = PTZ_DOCUMENT("<tds:GetPresetsResponse>%-s</tds:GetPresetsResponse>");
constexpr const char kGotoPresetResponse[] = PTZ_DOCUMENT("<tds:GotoPresetResponse></tds:GotoPresetResponse>");
constexpr const char kRemovePresetResponse[] =
    PTZ_DOCUMENT("<tds:RemovePresetResponse></tds:RemovePresetResponse>");
constexpr const char kGotoHomePositionResponse[] =
    PTZ_DOCUMENT("<tds:GotoHomePositionResponse></tds:GotoHomePositionResponse>");
// SetHomePosition answers with an element named like GotoHomePosition's.
constexpr const char kSetHomePositionResponse[] = PTZ_DOCUMENT(
    "<tds:GotoHomePositionResponse><tt:ProfileToken>%s</tt:ProfileToken>"
    "<tt:Velocity><tt:PanTilt><tt:x>%d</tt:x><tt:y>%d</tt:y><tt:space>%s</tt:space></tt:PanTilt>"
    "<tt:Zoom><tt:x>%d</tt:x><tt:space>%s</tt:space></tt:Zoom></tt:Velocity>"
    "<tt:Timeout>%s</tt:Timeout></tds:GotoHomePositionResponse>");
constexpr const char kSendAuxiliaryCommandResponse[] = PTZ_DOCUMENT(
    "<tds:SendAuxiliaryCommandResponse><tt:AuxiliaryResponse>%s</tt:AuxiliaryResponse>"
    "</tds:SendAuxiliaryCommandResponse>");

// ProfileToken, PresetName and PresetToken, in this order.
void readpreset(Request& r, ONVIF_PTZ_PRESET_S& preset) {
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  readtext(r, "PresetName", nullptr, preset.PresetName);
  readtext(r, "PresetToken", nullptr, preset.PresetToken);
}

bool formatpreset(soapxml::Writer& w, ONVIF_PTZ_PRESET_S& p) {
  ONVIF_PTZ_VECTOR_S& at = p.listedPosition;
  return w.printf(kPreset, soapxml::fieldstr(p.listedToken), at.PanTilt.x, at.PanTilt.y,
                  soapxml::fieldstr(at.PanTilt.space), at.Zoom.x, soapxml::fieldstr(at.Zoom.space));
}

}  // namespace

Outcome SetPreset(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readpreset(r, preset);
  KV_SetPreset(&preset);
  soapxml::copyfield(r.response, kSetPresetResponse);
  return Outcome::nextpair;
}

Outcome GetPresets(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  std::memset(r.response, 0, sizeof r.response);
  soapxml::Writer collected(r.response, fragmentroom(kGetPresetsResponse));
  listentries(r, preset, KV_GetPresets, formatpreset, collected);
  if (collected.length() < kMinListText) return failnoentity(r);
  std::memcpy(r.work, r.response, sizeof r.work);
  soapxml::formatinto(r.response, sizeof r.response, kGetPresetsResponse, r.work);
  return Outcome::nextpair;
}

Outcome GotoPreset(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readpreset(r, preset);
  readvector(r, "/Speed/PanTilt/", "/Speed/Zoom/", preset.Speed);
  KV_GotoPreset(&preset);
  soapxml::copyfield(r.response, kGotoPresetResponse);
  return Outcome::nextpair;
}

Outcome RemovePreset(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readpreset(r, preset);
  KV_RemovePreset(&preset);
  soapxml::copyfield(r.response, kRemovePresetResponse);
  return Outcome::nextpair;
}

Outcome GotoHomePosition(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  readvector(r, "/Speed/PanTilt/", "/Speed/Zoom/", preset.Speed);
  KV_GotoHomePosition(&preset);
  soapxml::copyfield(r.response, kGotoHomePositionResponse);
  return Outcome::nextpair;
}

Outcome SetHomePosition(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  KV_SetHomePosition(&preset);
  // Printed from the record as sent: nothing fills the position or the timeout.
  ONVIF_PTZ_VECTOR_S& v = preset.listedPosition;
  soapxml::formatinto(r.response, sizeof r.response, kSetHomePositionResponse, soapxml::fieldstr(preset.ProfileToken),
                      v.PanTilt.x, v.PanTilt.y, soapxml::fieldstr(v.PanTilt.space), v.Zoom.x,
                      soapxml::fieldstr(v.Zoom.space), soapxml::fieldstr(preset.Timeout));
  return Outcome::nextpair;
}

Outcome SendAuxiliaryCommand(Request& r) {
  ONVIF_PTZ_AUXILIARY_S aux{};
  readtext(r, "ProfileToken", nullptr, aux.ProfileToken);
  readtext(r, "AuxiliaryData", nullptr, aux.AuxiliaryData);
  KV_SendAuxiliaryCommand(&aux);
  soapxml::formatinto(r.response, sizeof r.response, kSendAuxiliaryCommandResponse,
                      soapxml::fieldstr(aux.AuxiliaryData));
  return Outcome::nextpair;
}

}  // namespace ptz
