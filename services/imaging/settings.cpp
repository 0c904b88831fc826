// Imaging settings and options: GetImagingSettings, SetImagingSettings,
// GetOptions.
#include <cstring>
#include <string_view>

#include "ipc/kv.h"
#include "records/imaging.h"
#include "services/imaging/imaging.h"
#include "services/imaging/settingsdocs.h"
#include "services/imaging/values.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace imaging {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kGetImagingSettingsResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetImagingSettingsResponse><tt:ImagingSettings VideoSourceToken=\"%s\">"
    "<tt:Brightness>%d</tt:Brightness><tt:ColorSaturation>%d</tt:ColorSaturation><tt:Contrast>%d</tt:Contrast>"
    "</tt:ImagingSettings></tds:GetImagingSettingsResponse>" SOAP_END CRLF;

constexpr const char kSetImagingSettingsResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START "<tds:SetImagingSettingsResponse></tds:SetImagingSettingsResponse>" SOAP_END CRLF;

constexpr const char kGetOptionsResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetOptionsResponse><tt:ImagingOptions VideoSourceToken=\"%s\">"
    "<tt:BacklightCompensation><tt:Mode>%s</tt:Mode><tt:Level>" RANGE "</tt:Level></tt:BacklightCompensation>"
    "<tt:Brightness>" RANGE "</tt:Brightness>"
    "<tt:ColorSaturation>" RANGE "</tt:ColorSaturation>"
    "<tt:Contrast>" RANGE "</tt:Contrast>"
    "<tt:Exposure><tt:Mode>%s</tt:Mode><tt:Priority>%s</tt:Priority> "
    "<tt:MinExposureTime>" RANGE "</tt:MinExposureTime> "
    "<tt:MaxExposureTime>" RANGE "</tt:MaxExposureTime> "
    "<tt:MinGain>" RANGE "</tt:MinGain> "
    "<tt:MaxGain>" RANGE "</tt:MaxGain> "
    "<tt:MinIris>" RANGE "</tt:MinIris> "
    "<tt:MaxIris>" RANGE "</tt:MaxIris> "
    "<tt:ExposureTime>" RANGE "</tt:ExposureTime> "
    "<tt:Gain>" RANGE "</tt:Gain> "
    "<tt:Iris>" RANGE "</tt:Iris></tt:Exposure>"
    "<tt:Focus><tt:AutoFocusModes>%s</tt:AutoFocusModes> "
    "<tt:DefaultSpeed>" RANGE "</tt:DefaultSpeed> "
    "<tt:NearLimit>" RANGE "</tt:NearLimit> "
    "<tt:FarLimit>" RANGE "</tt:FarLimit></tt:Focus>"
    "<tt:IrCutFilterModes>%s</tt:IrCutFilterModes>"
    "<tt:Sharpness>" RANGE "</tt:Sharpness>"
    "<tt:WideDynamicRange><tt:Mode>%s</tt:Mode><tt:Level>" RANGE "</tt:Level></tt:WideDynamicRange>"
    "<tt:WhiteBalance><tt:Mode>%s</tt:Mode><tt:YrGain>" RANGE "</tt:YrGain><tt:YbGain>" RANGE "</tt:YbGain>"
    "</tt:WhiteBalance></tt:ImagingOptions></tds:GetOptionsResponse>" SOAP_END CRLF;

// The standard form: every setting the daemon gives, in the schema's order.
// A group whose mode (an enumeration the schema requires) the daemon leaves
// empty is left out, and so is an empty IrCutFilter or Exposure Priority.
constexpr const char kSettingsStandardStart[] =
    ENVELOPE_TIMG_TT SOAP_BODY_START "<timg:GetImagingSettingsResponse><timg:ImagingSettings>";
constexpr const char kBacklightStandard[] = IMAGING_BACKLIGHT;
constexpr const char kLevelsStandard[] = IMAGING_LEVELS;
constexpr const char kExposureModeStandard[] = IMAGING_EXPOSURE_MODE;
constexpr const char kExposurePriorityStandard[] = IMAGING_EXPOSURE_PRIORITY;
constexpr const char kExposureRestStandard[] = IMAGING_EXPOSURE_REST;
constexpr const char kFocusStandard[] = IMAGING_FOCUS_START "</tt:Focus>";
constexpr const char kIrCutFilterStandard[] = IMAGING_IRCUTFILTER;
constexpr const char kSharpnessStandard[] = IMAGING_SHARPNESS;
constexpr const char kWdrStandard[] = IMAGING_WDR;
constexpr const char kWhiteBalanceStandard[] = IMAGING_WHITEBALANCE;
constexpr const char kSettingsStandardEnd[] =
    "</timg:ImagingSettings></timg:GetImagingSettingsResponse>" SOAP_END CRLF;

constexpr const char kSetImagingSettingsStandard[] =
    IMAGING_STANDARD_DOCUMENT("<timg:SetImagingSettingsResponse></timg:SetImagingSettingsResponse>");

// Options: each mode of a list is its own element; a group whose required
// mode list is empty (Exposure, WideDynamicRange, WhiteBalance) is left out.
constexpr const char kOptionsStandardStart[] =
    ENVELOPE_TIMG_TT SOAP_BODY_START "<timg:GetOptionsResponse><timg:ImagingOptions><tt:BacklightCompensation>";
constexpr const char kModeWord[] = "<tt:Mode>%.*s</tt:Mode>";
constexpr const char kPriorityWord[] = "<tt:Priority>%.*s</tt:Priority>";
constexpr const char kAutoFocusWord[] = "<tt:AutoFocusModes>%.*s</tt:AutoFocusModes>";
constexpr const char kIrCutFilterWord[] = "<tt:IrCutFilterModes>%.*s</tt:IrCutFilterModes>";
constexpr const char kOptionsLevels[] =
    "<tt:Level>" RANGE "</tt:Level></tt:BacklightCompensation><tt:Brightness>" RANGE "</tt:Brightness>"
    "<tt:ColorSaturation>" RANGE "</tt:ColorSaturation><tt:Contrast>" RANGE "</tt:Contrast>";
constexpr const char kOptionsExposureStart[] = "<tt:Exposure>";
constexpr const char kOptionsExposureRanges[] =
    "<tt:MinExposureTime>" RANGE "</tt:MinExposureTime><tt:MaxExposureTime>" RANGE "</tt:MaxExposureTime>"
    "<tt:MinGain>" RANGE "</tt:MinGain><tt:MaxGain>" RANGE "</tt:MaxGain><tt:MinIris>" RANGE "</tt:MinIris>"
    "<tt:MaxIris>" RANGE "</tt:MaxIris><tt:ExposureTime>" RANGE "</tt:ExposureTime><tt:Gain>" RANGE "</tt:Gain>"
    "<tt:Iris>" RANGE "</tt:Iris></tt:Exposure>";
constexpr const char kOptionsFocusStart[] = "<tt:Focus>";
constexpr const char kOptionsFocusRanges[] =
    "<tt:DefaultSpeed>" RANGE "</tt:DefaultSpeed><tt:NearLimit>" RANGE "</tt:NearLimit>"
    "<tt:FarLimit>" RANGE "</tt:FarLimit></tt:Focus>";
constexpr const char kOptionsSharpness[] = "<tt:Sharpness>" RANGE "</tt:Sharpness>";
constexpr const char kOptionsWdrStart[] = "<tt:WideDynamicRange>";
constexpr const char kOptionsWdrEnd[] = "<tt:Level>" RANGE "</tt:Level></tt:WideDynamicRange>";
constexpr const char kOptionsWhiteStart[] = "<tt:WhiteBalance>";
constexpr const char kOptionsWhiteEnd[] =
    "<tt:YrGain>" RANGE "</tt:YrGain><tt:YbGain>" RANGE "</tt:YbGain></tt:WhiteBalance>";
constexpr const char kOptionsStandardEnd[] = "</timg:ImagingOptions></timg:GetOptionsResponse>" SOAP_END CRLF;

// Whether a list text holds a word.
bool haswords(const char* list) {
  for (; *list != 0; ++list)
    if (*list != ' ' && (*list < '\t' || *list > '\r')) return true;
  return false;
}

void rendersettings(Request& r, ONVIF_IMAGING_SETTINGS_S& s) {
  r.response[0] = 0;
  soapxml::Writer w(r.response);
  const char* backlight = soapxml::fieldstr(s.BacklightCompensation.Mode);
  const char* exposure = soapxml::fieldstr(s.Exposure.Mode);
  const char* priority = soapxml::fieldstr(s.Exposure.Priority);
  const char* focus = soapxml::fieldstr(s.Focus.AutoFocusMode);
  const char* ircut = soapxml::fieldstr(s.IrCutFilter);
  const char* wdr = soapxml::fieldstr(s.WideDynamicRange.Mode);
  const char* white = soapxml::fieldstr(s.WhiteBalance.Mode);
  bool whole =
      w.put(kSettingsStandardStart) &&
      (*backlight == 0 || w.printf(kBacklightStandard, backlight, int{s.BacklightCompensation.Level})) &&
      w.printf(kLevelsStandard, int{s.Brightness}, int{s.ColorSaturation}, int{s.Contrast}) &&
      (*exposure == 0 ||
       (w.printf(kExposureModeStandard, exposure) && (*priority == 0 || w.printf(kExposurePriorityStandard, priority)) &&
        w.printf(kExposureRestStandard, int{s.Exposure.Window.bottom}, int{s.Exposure.Window.top},
                 int{s.Exposure.Window.right}, int{s.Exposure.Window.left}, int{s.Exposure.MinExposureTime},
                 int{s.Exposure.MaxExposureTime}, int{s.Exposure.MinGain}, int{s.Exposure.MaxGain},
                 int{s.Exposure.MinIris}, int{s.Exposure.MaxIris}, int{s.Exposure.ExposureTime},
                 int{s.Exposure.Gain}, int{s.Exposure.Iris}))) &&
      (*focus == 0 || w.printf(kFocusStandard, focus, int{s.Focus.DefaultSpeed}, int{s.Focus.NearLimit})) &&
      (*ircut == 0 || w.printf(kIrCutFilterStandard, ircut)) && w.printf(kSharpnessStandard, int{s.Sharpness}) &&
      (*wdr == 0 || w.printf(kWdrStandard, wdr, int{s.WideDynamicRange.Level})) &&
      (*white == 0 || w.printf(kWhiteBalanceStandard, white, int{s.WhiteBalance.CrGain}, int{s.WhiteBalance.CbGain})) &&
      w.put(kSettingsStandardEnd);
  if (!whole) r.response[0] = 0;
}

void renderoptions(Request& r, ONVIF_IMAGING_OPTIONS_S& o) {
  auto mn = [](records::Range range) { return int{range.Min}; };
  auto mx = [](records::Range range) { return int{range.Max}; };
  r.response[0] = 0;
  soapxml::Writer w(r.response);
  const char* exposure = soapxml::fieldstr(o.Exposure.Mode);
  const char* wdr = soapxml::fieldstr(o.WideDynamicRange.Mode);
  const char* white = soapxml::fieldstr(o.WhiteBalance.Mode);
  bool whole =
      w.put(kOptionsStandardStart) && writewords(w, kModeWord, soapxml::fieldstr(o.BacklightCompensation.Mode)) &&
      w.printf(kOptionsLevels, mn(o.BacklightCompensation.Level), mx(o.BacklightCompensation.Level),
               mn(o.Brightness), mx(o.Brightness), mn(o.ColorSaturation), mx(o.ColorSaturation), mn(o.Contrast),
               mx(o.Contrast)) &&
      (!haswords(exposure) ||
       (w.put(kOptionsExposureStart) && writewords(w, kModeWord, exposure) &&
        writewords(w, kPriorityWord, soapxml::fieldstr(o.Exposure.Priority)) &&
        w.printf(kOptionsExposureRanges, mn(o.Exposure.MinExposureTime), mx(o.Exposure.MinExposureTime),
                 mn(o.Exposure.MaxExposureTime), mx(o.Exposure.MaxExposureTime), mn(o.Exposure.MinGain),
                 mx(o.Exposure.MinGain), mn(o.Exposure.MaxGain), mx(o.Exposure.MaxGain), mn(o.Exposure.MinIris),
                 mx(o.Exposure.MinIris), mn(o.Exposure.MaxIris), mx(o.Exposure.MaxIris),
                 mn(o.Exposure.ExposureTime), mx(o.Exposure.ExposureTime), mn(o.Exposure.Gain),
                 mx(o.Exposure.Gain), mn(o.Exposure.Iris), mx(o.Exposure.Iris)))) &&
      w.put(kOptionsFocusStart) && writewords(w, kAutoFocusWord, soapxml::fieldstr(o.Focus.AutoFocusModes)) &&
      w.printf(kOptionsFocusRanges, mn(o.Focus.DefaultSpeed), mx(o.Focus.DefaultSpeed), mn(o.Focus.NearLimit),
               mx(o.Focus.NearLimit), mn(o.Focus.FarLimit), mx(o.Focus.FarLimit)) &&
      writewords(w, kIrCutFilterWord, soapxml::fieldstr(o.IrCutFilterModes)) &&
      w.printf(kOptionsSharpness, mn(o.Sharpness), mx(o.Sharpness)) &&
      (!haswords(wdr) || (w.put(kOptionsWdrStart) && writewords(w, kModeWord, wdr) &&
                          w.printf(kOptionsWdrEnd, mn(o.WideDynamicRange.Level), mx(o.WideDynamicRange.Level)))) &&
      (!haswords(white) ||
       (w.put(kOptionsWhiteStart) && writewords(w, kModeWord, white) &&
        w.printf(kOptionsWhiteEnd, mn(o.WhiteBalance.YrGain), mx(o.WhiteBalance.YrGain), mn(o.WhiteBalance.YbGain),
                 mx(o.WhiteBalance.YbGain)))) &&
      w.put(kOptionsStandardEnd);
  if (!whole) r.response[0] = 0;
}

// A Window coordinate: in the standard form also an attribute of a
// self-closing Window element.
bool readwindow(Request& r, const char* name, int* out) {
  if (cgi::standard(r) && cgi::readattribute(r, "/ImagingSettings/Exposure/", "Window", name) > 0) {
    *out = cgi::floattoint(r.valuebuf);
    return true;
  }
  return readint(r, name, "/ImagingSettings/Exposure/Window/", out);
}

}  // namespace

bool writewords(soapxml::Writer& w, const char* tpl, const char* list) {
  std::string_view rest(list);
  while (!rest.empty()) {
    std::size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \t\r\n");
    if (end == std::string_view::npos) end = rest.size();
    if (!w.printf(tpl, static_cast<int>(end), rest.data())) return false;
    rest.remove_prefix(end);
  }
  return true;
}

Outcome GetImagingSettings(Request& r) {
  ONVIF_IMAGING_SETTINGS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_GetImagingSettings(&rec);
  if (cgi::standard(r)) {
    rendersettings(r, rec);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetImagingSettingsResponse,
                      soapxml::fieldstr(rec.VideoSourceToken), int{rec.Brightness}, int{rec.ColorSaturation},
                      int{rec.Contrast});
  return Outcome::respond;
}

Outcome SetImagingSettings(Request& r) {
  ONVIF_IMAGING_SETTINGS_S rec{};
  int v = 0;
  constexpr const char* kBacklight = "/ImagingSettings/BacklightCompensation/";
  constexpr const char* kExposure = "/ImagingSettings/Exposure/";
  constexpr const char* kFocus = "/ImagingSettings/Focus/";
  constexpr const char* kSettings = "/ImagingSettings/";
  constexpr const char* kWdr = "/ImagingSettings/WideDynamicRange/";
  constexpr const char* kWhite = "/ImagingSettings/WhiteBalance/";

  // The request changes only what it names: the record starts as the
  // daemon's settings of the source, and goes back with the request's values
  // over them (a request with IrCutFilter alone keeps every other setting).
  readtoken(r, rec.VideoSourceToken);
  char token[sizeof rec.VideoSourceToken];
  std::memcpy(token, rec.VideoSourceToken, sizeof token);
  KV_GetImagingSettings(&rec);
  std::memcpy(rec.VideoSourceToken, token, sizeof token);
  readtext(r, "Mode", kBacklight, rec.BacklightCompensation.Mode);
  if (readint(r, "Level", kBacklight, &v)) rec.BacklightCompensation.Level = v;
  // Read without a path: the first item of the name anywhere counts.
  if (readint(r, "Brightness", nullptr, &v)) rec.Brightness = v;
  if (readint(r, "ColorSaturation", nullptr, &v)) rec.ColorSaturation = v;
  if (readint(r, "Contrast", nullptr, &v)) rec.Contrast = v;
  readtext(r, "Mode", kExposure, rec.Exposure.Mode);
  readtext(r, "Priority", kExposure, rec.Exposure.Priority);
  if (readwindow(r, "bottom", &v)) rec.Exposure.Window.bottom = v;
  if (readwindow(r, "top", &v)) rec.Exposure.Window.top = v;
  if (readwindow(r, "right", &v)) rec.Exposure.Window.right = v;
  if (readwindow(r, "left", &v)) rec.Exposure.Window.left = v;
  if (readint(r, "MinExposureTime", kExposure, &v)) rec.Exposure.MinExposureTime = v;
  if (readint(r, "MaxExposureTime", kExposure, &v)) rec.Exposure.MaxExposureTime = v;
  if (readint(r, "MinGain", kExposure, &v)) rec.Exposure.MinGain = v;
  if (readint(r, "MaxGain", kExposure, &v)) rec.Exposure.MaxGain = v;
  if (readint(r, "MinIris", kExposure, &v)) rec.Exposure.MinIris = v;
  if (readint(r, "MaxIris", kExposure, &v)) rec.Exposure.MaxIris = v;
  if (readint(r, "ExposureTime", kExposure, &v)) rec.Exposure.ExposureTime = v;
  if (readint(r, "Gain", kExposure, &v)) rec.Exposure.Gain = v;
  if (readint(r, "Iris", kExposure, &v)) rec.Exposure.Iris = v;
  readtext(r, "AutoFocusMode", kFocus, rec.Focus.AutoFocusMode);
  if (readint(r, "DefaultSpeed", kFocus, &v)) rec.Focus.DefaultSpeed = v;
  if (readint(r, "NearLimit", kFocus, &v)) rec.Focus.NearLimit = v;
  readtext(r, "IrCutFilter", kSettings, rec.IrCutFilter);
  if (readint(r, "Sharpness", kSettings, &v)) rec.Sharpness = v;
  readtext(r, "Mode", kWdr, rec.WideDynamicRange.Mode);
  if (readint(r, "Level", kWdr, &v)) rec.WideDynamicRange.Level = v;
  readtext(r, "Mode", kWhite, rec.WhiteBalance.Mode);
  if (readint(r, "CrGain", kWhite, &v)) rec.WhiteBalance.CrGain = v;
  if (readint(r, "CbGain", kWhite, &v)) rec.WhiteBalance.CbGain = v;

  KV_SetImagingSettings(&rec);
  soapxml::copyfield(r.response, cgi::standard(r) ? kSetImagingSettingsStandard : kSetImagingSettingsResponse);
  return Outcome::respond;
}

Outcome GetOptions(Request& r) {
  ONVIF_IMAGING_OPTIONS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_GetImagingOptions(&rec);
  if (cgi::standard(r)) {
    renderoptions(r, rec);
    return Outcome::respond;
  }
  // Copies of the packed ranges, read by value.
  auto mn = [](records::Range range) { return int{range.Min}; };
  auto mx = [](records::Range range) { return int{range.Max}; };
  soapxml::formatinto(
      r.response, sizeof r.response, kGetOptionsResponse, soapxml::fieldstr(rec.VideoSourceToken),
      soapxml::fieldstr(rec.BacklightCompensation.Mode), mn(rec.BacklightCompensation.Level),
      mx(rec.BacklightCompensation.Level), mn(rec.Brightness), mx(rec.Brightness), mn(rec.ColorSaturation),
      mx(rec.ColorSaturation), mn(rec.Contrast), mx(rec.Contrast), soapxml::fieldstr(rec.Exposure.Mode),
      soapxml::fieldstr(rec.Exposure.Priority), mn(rec.Exposure.MinExposureTime), mx(rec.Exposure.MinExposureTime),
      mn(rec.Exposure.MaxExposureTime), mx(rec.Exposure.MaxExposureTime), mn(rec.Exposure.MinGain),
      mx(rec.Exposure.MinGain), mn(rec.Exposure.MaxGain), mx(rec.Exposure.MaxGain), mn(rec.Exposure.MinIris),
      mx(rec.Exposure.MinIris), mn(rec.Exposure.MaxIris), mx(rec.Exposure.MaxIris), mn(rec.Exposure.ExposureTime),
      mx(rec.Exposure.ExposureTime), mn(rec.Exposure.Gain), mx(rec.Exposure.Gain), mn(rec.Exposure.Iris),
      mx(rec.Exposure.Iris), soapxml::fieldstr(rec.Focus.AutoFocusModes), mn(rec.Focus.DefaultSpeed),
      mx(rec.Focus.DefaultSpeed), mn(rec.Focus.NearLimit), mx(rec.Focus.NearLimit), mn(rec.Focus.FarLimit),
      mx(rec.Focus.FarLimit), soapxml::fieldstr(rec.IrCutFilterModes), mn(rec.Sharpness), mx(rec.Sharpness),
      soapxml::fieldstr(rec.WideDynamicRange.Mode), mn(rec.WideDynamicRange.Level), mx(rec.WideDynamicRange.Level),
      soapxml::fieldstr(rec.WhiteBalance.Mode), mn(rec.WhiteBalance.YrGain), mx(rec.WhiteBalance.YrGain),
      mn(rec.WhiteBalance.YbGain), mx(rec.WhiteBalance.YbGain));
  return Outcome::respond;
}

}  // namespace imaging
