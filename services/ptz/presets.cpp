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

// The standard form: tptz:Preset with the daemon's name and the position as
// attributes.  SetPreset answers the token it was given (the daemon's set
// call answers nothing, so a preset created without one gets an empty
// token); SetHomePosition answers its own empty element.
constexpr const char kPresetStandardStart[] =
    "<tptz:Preset token=\"%s\"><tt:Name>%s</tt:Name><tt:PTZPosition>";
constexpr const char kPresetStandardEnd[] = "</tt:PTZPosition></tptz:Preset>";
constexpr const char kSetPresetStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:SetPresetResponse><tptz:PresetToken>%s</tptz:PresetToken></tptz:SetPresetResponse>");
constexpr const char kGetPresetsStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:GetPresetsResponse>%-s</tptz:GetPresetsResponse>");
constexpr const char kGotoPresetStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:GotoPresetResponse></tptz:GotoPresetResponse>");
constexpr const char kRemovePresetStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:RemovePresetResponse></tptz:RemovePresetResponse>");
constexpr const char kGotoHomePositionStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:GotoHomePositionResponse></tptz:GotoHomePositionResponse>");
constexpr const char kSetHomePositionStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:SetHomePositionResponse></tptz:SetHomePositionResponse>");
constexpr const char kSendAuxiliaryCommandStandard[] = PTZ_STANDARD_DOCUMENT(
    "<tptz:SendAuxiliaryCommandResponse><tptz:AuxiliaryResponse>%s</tptz:AuxiliaryResponse>"
    "</tptz:SendAuxiliaryCommandResponse>");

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

bool formatpresetstandard(soapxml::Writer& w, ONVIF_PTZ_PRESET_S& p, const VectorAxes& position) {
  return w.printf(kPresetStandardStart, soapxml::fieldstr(p.listedToken), soapxml::fieldstr(p.PresetName)) &&
         writegenericvector(w, p.listedPosition, position) && w.put(kPresetStandardEnd);
}

// The speed of GotoPreset and GotoHomePosition, generic in the standard form.
void readspeed(Request& r, ONVIF_PTZ_PRESET_S& preset) {
  const VectorAt speed{"/Speed/PanTilt/", "/Speed/Zoom/", "/Speed/", nullptr};
  if (!cgi::standard(r)) {
    readvector(r, speed, preset.Speed);
    return;
  }
  Axes axes{};
  profileaxes(preset.ProfileToken, axes);
  readgenericvector(r, speed, preset.Speed, axes.speed);
}

// The token of the preset that a SetPreset without a token created.  The
// daemon's set call answers nothing and names the new preset itself, adding
// it at the end of its list: the answer is the token of the list's last
// preset with the requested name (of its last preset when no name was
// given, which the daemon names after its token).
void createdtoken(ONVIF_PTZ_PRESET_S& preset) {
  ONVIF_PTZ_PRESET_S listed{};
  std::memcpy(listed.ProfileToken, preset.ProfileToken, sizeof listed.ProfileToken);
  int selector = 0;
  for (int count = 0; count < cgi::kMaxListEntries; ++count) {
    const int next = KV_GetPresets(&listed, selector);
    if (next == 0) return;
    if (preset.PresetName[0] == 0 ||
        std::strncmp(listed.PresetName, preset.PresetName, sizeof preset.PresetName) == 0)
      std::memcpy(preset.PresetToken, listed.listedToken, sizeof preset.PresetToken);
    selector = next;
  }
}

// Whether another preset than the one the request names has its name.
bool nametaken(const ONVIF_PTZ_PRESET_S& preset) {
  if (preset.PresetName[0] == 0) return false;
  ONVIF_PTZ_PRESET_S listed{};
  std::memcpy(listed.ProfileToken, preset.ProfileToken, sizeof listed.ProfileToken);
  int selector = 0;
  for (int count = 0; count < cgi::kMaxListEntries; ++count) {
    const int next = KV_GetPresets(&listed, selector);
    if (next == 0) return false;
    if (std::strncmp(listed.PresetName, preset.PresetName, sizeof preset.PresetName) == 0 &&
        std::strncmp(listed.listedToken, preset.PresetToken, sizeof preset.PresetToken) != 0)
      return true;
    selector = next;
  }
  return false;
}

}  // namespace

// The standard form refuses a name that another preset has.
Outcome SetPreset(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readpreset(r, preset);
  if (cgi::standard(r) && nametaken(preset)) return cgi::fail(r, cgi::standardfault::kPresetExist);
  KV_SetPreset(&preset);
  // The schema's answer carries the preset's token, which the standard form
  // learns from the list when the request named none.
  if (cgi::standard(r) && preset.PresetToken[0] == 0) createdtoken(preset);
  if (cgi::standard(r))
    soapxml::formatinto(r.response, sizeof r.response, kSetPresetStandard, soapxml::fieldstr(preset.PresetToken));
  else
    soapxml::copyfield(r.response, kSetPresetResponse);
  return Outcome::nextpair;
}

Outcome GetPresets(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  const bool standard = cgi::standard(r);
  std::memset(r.response, 0, sizeof r.response);
  soapxml::Writer collected(r.response,
                            standard ? fragmentroom(kGetPresetsStandard) : fragmentroom(kGetPresetsResponse));
  if (standard) {
    Axes axes{};
    profileaxes(preset.ProfileToken, axes, false);
    listentries(
        r, preset, KV_GetPresets,
        [&axes](soapxml::Writer& w, ONVIF_PTZ_PRESET_S& p) { return formatpresetstandard(w, p, axes.position); },
        collected);
  } else {
    listentries(r, preset, KV_GetPresets, formatpreset, collected);
  }
  if (collected.length() < kMinListText) return failnoentity(r);
  std::memcpy(r.work, r.response, sizeof r.work);
  soapxml::formatinto(r.response, sizeof r.response, standard ? kGetPresetsStandard : kGetPresetsResponse, r.work);
  return Outcome::nextpair;
}

Outcome GotoPreset(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readpreset(r, preset);
  readspeed(r, preset);
  KV_GotoPreset(&preset);
  soapxml::copyfield(r.response, cgi::standard(r) ? kGotoPresetStandard : kGotoPresetResponse);
  return Outcome::nextpair;
}

Outcome RemovePreset(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readpreset(r, preset);
  KV_RemovePreset(&preset);
  soapxml::copyfield(r.response, cgi::standard(r) ? kRemovePresetStandard : kRemovePresetResponse);
  return Outcome::nextpair;
}

Outcome GotoHomePosition(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  readspeed(r, preset);
  KV_GotoHomePosition(&preset);
  soapxml::copyfield(r.response, cgi::standard(r) ? kGotoHomePositionStandard : kGotoHomePositionResponse);
  return Outcome::nextpair;
}

Outcome SetHomePosition(Request& r) {
  ONVIF_PTZ_PRESET_S preset{};
  readtext(r, "ProfileToken", nullptr, preset.ProfileToken);
  KV_SetHomePosition(&preset);
  if (cgi::standard(r)) {
    soapxml::copyfield(r.response, kSetHomePositionStandard);
    return Outcome::nextpair;
  }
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
  soapxml::formatinto(r.response, sizeof r.response,
                      cgi::standard(r) ? kSendAuxiliaryCommandStandard : kSendAuxiliaryCommandResponse,
                      soapxml::fieldstr(aux.AuxiliaryData));
  return Outcome::nextpair;
}

}  // namespace ptz
