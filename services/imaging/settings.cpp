// Imaging settings and options: GetImagingSettings, SetImagingSettings,
// GetOptions.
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

}  // namespace

Outcome GetImagingSettings(Request& r) {
  ONVIF_IMAGING_SETTINGS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_GetImagingSettings(&rec);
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
  constexpr const char* kWindow = "/ImagingSettings/Exposure/Window/";
  constexpr const char* kFocus = "/ImagingSettings/Focus/";
  constexpr const char* kSettings = "/ImagingSettings/";
  constexpr const char* kWdr = "/ImagingSettings/WideDynamicRange/";
  constexpr const char* kWhite = "/ImagingSettings/WhiteBalance/";

  readtoken(r, rec.VideoSourceToken);
  readtext(r, "Mode", kBacklight, rec.BacklightCompensation.Mode);
  if (readint(r, "Level", kBacklight, &v)) rec.BacklightCompensation.Level = v;
  // Read without a path: the first item of the name anywhere counts.
  if (readint(r, "Brightness", nullptr, &v)) rec.Brightness = v;
  if (readint(r, "ColorSaturation", nullptr, &v)) rec.ColorSaturation = v;
  if (readint(r, "Contrast", nullptr, &v)) rec.Contrast = v;
  readtext(r, "Mode", kExposure, rec.Exposure.Mode);
  readtext(r, "Priority", kExposure, rec.Exposure.Priority);
  if (readint(r, "bottom", kWindow, &v)) rec.Exposure.Window.bottom = v;
  if (readint(r, "top", kWindow, &v)) rec.Exposure.Window.top = v;
  if (readint(r, "right", kWindow, &v)) rec.Exposure.Window.right = v;
  if (readint(r, "left", kWindow, &v)) rec.Exposure.Window.left = v;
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
  soapxml::copyfield(r.response, kSetImagingSettingsResponse);
  return Outcome::respond;
}

Outcome GetOptions(Request& r) {
  ONVIF_IMAGING_OPTIONS_S rec{};
  readtoken(r, rec.VideoSourceToken);
  KV_GetImagingOptions(&rec);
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
