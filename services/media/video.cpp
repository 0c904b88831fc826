// Video source, video source configurations and video encoder configurations.
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/media.h"
#include "services/imaging/settingsdocs.h"
#include "services/media/mediadocs.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;


// The video source token goes out twice: as the DeviceEntity attribute the
// camera has always printed, and as the token attribute that a video source
// must carry, which clients match against the profiles' SourceToken.
constexpr const char kGetVideoSourcesResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetVideoSourcesResponse><tt:VideoSources DeviceEntity=\"%s\" token=\"%s\">"
    "<tt:Framerate>%d</tt:Framerate><tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>"
    "<tt:Imaging><tt:BacklightCompensation><tt:Mode>%s</tt:Mode><tt:Level>%d</tt:Level></tt:BacklightCompensation>"
    "<tt:Brightness>%d</tt:Brightness><tt:ColorSaturation>%d</tt:ColorSaturation><tt:Contrast>%d</tt:Contrast>"
    "<tt:Exposure><tt:Mode>%s</tt:Mode><tt:Priority>%s</tt:Priority>"
    "<tt:Window><tt:bottom>%d</tt:bottom><tt:top>%d</tt:top><tt:right>%d</tt:right><tt:left>%d</tt:left></tt:Window>"
    "<tt:MinExposureTime>%d</tt:MinExposureTime><tt:MaxExposureTime>%d</tt:MaxExposureTime>"
    "<tt:MinGain>%d</tt:MinGain><tt:MaxGain>%d</tt:MaxGain><tt:MinIris>%d</tt:MinIris><tt:MaxIris>%d</tt:MaxIris>"
    "<tt:ExposureTime>%d</tt:ExposureTime><tt:Gain>%d</tt:Gain><tt:Iris>%d</tt:Iris></tt:Exposure>"
    "<tt:Focus><tt:AutoFocusMode>%s</tt:AutoFocusMode><tt:DefaultSpeed>%d</tt:DefaultSpeed>"
    "<tt:NearLimit>%d</tt:NearLimit></tt:Focus><tt:IrCutFilter>%s</tt:IrCutFilter><tt:Sharpness>%d</tt:Sharpness>"
    "<tt:WideDynamicRange><tt:Mode>%s</tt:Mode><tt:Level>%d</tt:Level></tt:WideDynamicRange>"
    "<tt:WhiteBalance><tt:Mode>%s</tt:Mode><tt:CrGain>%d</tt:CrGain><tt:CbGain>%d</tt:CbGain></tt:WhiteBalance>"
    "</tt:Imaging></tt:VideoSources></tds:GetVideoSourcesResponse>" SOAP_END CRLF;

// The standard form: the token as the source's one attribute, the imaging
// settings as the schema's ImagingSettings (the exposure window's edges as
// attributes).  A group whose required enumeration is empty (its mode, the
// exposure priority) is left out, so is an empty IrCutFilter; the daemon
// keeps no far focus limit, which goes out 0.
constexpr const char kGetVideoSourcesStandardStart[] =
    ENVELOPE_TRT_TT SOAP_BODY_START
    "<trt:GetVideoSourcesResponse><trt:VideoSources token=\"%s\">"
    "<tt:Framerate>%d</tt:Framerate><tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>"
    "<tt:Imaging>";
constexpr const char kBacklightStandard[] = IMAGING_BACKLIGHT;
constexpr const char kLevelsStandard[] = IMAGING_LEVELS;
constexpr const char kExposureStandard[] = IMAGING_EXPOSURE_MODE IMAGING_EXPOSURE_PRIORITY IMAGING_EXPOSURE_REST;
constexpr const char kFocusStandard[] = IMAGING_FOCUS_START "<tt:FarLimit>0</tt:FarLimit></tt:Focus>";
constexpr const char kIrCutFilterStandard[] = IMAGING_IRCUTFILTER;
constexpr const char kSharpnessStandard[] = IMAGING_SHARPNESS;
constexpr const char kWdrStandard[] = IMAGING_WDR;
constexpr const char kWhiteBalanceStandard[] = IMAGING_WHITEBALANCE;
constexpr const char kGetVideoSourcesStandardEnd[] =
    "</tt:Imaging></trt:VideoSources></trt:GetVideoSourcesResponse>" SOAP_END CRLF;

constexpr const char kGetVideoSourceConfigurationsResponse[] =
    MEDIA_DOCUMENT("<trt:GetVideoSourceConfigurationsResponse>%-s</trt:GetVideoSourceConfigurationsResponse>");
constexpr const char kGetCompatibleVideoSourceConfigurationsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetCompatibleVideoSourceConfigurationsResponse>%-s</trt:GetCompatibleVideoSourceConfigurationsResponse>");
constexpr const char kGetVideoSourceConfigurationResponse[] =
    MEDIA_DOCUMENT("<trt:GetVideoSourceConfigurationResponse>%-s</trt:GetVideoSourceConfigurationResponse>");
constexpr const char kSetVideoSourceConfigurationResponse[] = MEDIA_EMPTY("trt:SetVideoSourceConfigurationResponse");

#define MIN_MAX(element) "<tt:" element "><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:" element ">"
constexpr const char kGetVideoSourceConfigurationOptionsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetVideoSourceConfigurationOptionsResponse><tt:Options><tt:BoundsRange>" MIN_MAX("XRange")
        MIN_MAX("YRange") MIN_MAX("WidthRange") MIN_MAX("HeightRange")
    "</tt:BoundsRange><tt:VideoSourceTokensAvailable>%s</tt:VideoSourceTokensAvailable></tt:Options>"
    "</trt:GetVideoSourceConfigurationOptionsResponse>");

constexpr const char kGetVideoSourceConfigurationOptionsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetVideoSourceConfigurationOptionsResponse><trt:Options><tt:BoundsRange>" MIN_MAX("XRange")
        MIN_MAX("YRange") MIN_MAX("WidthRange") MIN_MAX("HeightRange")
    "</tt:BoundsRange><tt:VideoSourceTokensAvailable>%s</tt:VideoSourceTokensAvailable></trt:Options>"
    "</trt:GetVideoSourceConfigurationOptionsResponse>");

// The standard form's lists and single answers (%s: the entries).
constexpr const char kGetVideoSourceConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetVideoSourceConfigurationsResponse>%-s</trt:GetVideoSourceConfigurationsResponse>");
constexpr const char kGetCompatibleVideoSourceConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetCompatibleVideoSourceConfigurationsResponse>%-s</trt:GetCompatibleVideoSourceConfigurationsResponse>");
constexpr const char kGetVideoSourceConfigurationStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetVideoSourceConfigurationResponse>%-s</trt:GetVideoSourceConfigurationResponse>");
constexpr const char kGetVideoEncoderConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetVideoEncoderConfigurationsResponse>%-s</trt:GetVideoEncoderConfigurationsResponse>");
constexpr const char kGetVideoEncoderConfigurationStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetVideoEncoderConfigurationResponse>%-s</trt:GetVideoEncoderConfigurationResponse>");
constexpr const char kGetCompatibleVideoEncoderConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetCompatibleVideoEncoderConfigurationsResponse>%-s</trt:GetCompatibleVideoEncoderConfigurationsResponse>");

constexpr const char kGetVideoEncoderConfigurationsResponse[] =
    MEDIA_DOCUMENT("<trt:GetVideoEncoderConfigurationsResponse>%-s</trt:GetVideoEncoderConfigurationsResponse>");
constexpr const char kGetVideoEncoderConfigurationResponse[] =
    MEDIA_DOCUMENT("<trt:GetVideoEncoderConfigurationResponse>%-s</trt:GetVideoEncoderConfigurationResponse>");
constexpr const char kGetCompatibleVideoEncoderConfigurationsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetCompatibleVideoEncoderConfigurationsResponse>%-s</trt:GetCompatibleVideoEncoderConfigurationsResponse>");

// The one media document without a final line end.
constexpr const char kSetVideoEncoderConfigurationResponse[] =
    ENVELOPE_TRT SOAP_BODY_START
    "<trt:SetVideoEncoderConfigurationResponse></trt:SetVideoEncoderConfigurationResponse>" SOAP_END;

constexpr const char kNoVideoSourceConfigurationDetail[] = "No such VideoSourceConfiguration on the NVT.";
constexpr const char kNoCompatibleVideoEncoderConfigurationDetail[] =
    "No such CompatibleVideoEncoderConfigurations on the NVT.";

bool printvscentry(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c) {
  return printvsc(w, c, VscElement::configurations);
}
bool printvecentry(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) {
  return printvec(w, c, VecElement::configuration);
}
bool printvsclisted(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c) {
  return printvscstandard(w, c, kConfigurationsElement);
}
bool printvscsingle(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c) {
  return printvscstandard(w, c, kConfigurationElement);
}
bool printveclisted(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) {
  return !describable(c) || printvecstandard(w, c, kConfigurationsElement);
}
bool printvecsingle(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) {
  return printvecstandard(w, c, kConfigurationElement);
}

// The list of the request's form.
template <typename Rec, std::size_t N, std::size_t M, typename Fetch>
void respondwithlistof(Request& r, const char (&specified)[N], const char (&standard)[M], Fetch fetch,
                       bool (*printspecified)(soapxml::Writer&, Rec&), bool (*printstandard)(soapxml::Writer&, Rec&)) {
  if (cgi::standard(r))
    respondwithlist<Rec>(r, standard, fetch, printstandard);
  else
    respondwithlist<Rec>(r, specified, fetch, printspecified);
}

bool printimagingstandard(soapxml::Writer& w, ONVIF_IMAGING_SETTINGS_S& im) {
  const int backlight = im.BacklightCompensation.Level, brightness = im.Brightness,
            saturation = im.ColorSaturation, contrast = im.Contrast;
  const int bottom = im.Exposure.Window.bottom, top = im.Exposure.Window.top, right = im.Exposure.Window.right,
            left = im.Exposure.Window.left;
  const int minexposure = im.Exposure.MinExposureTime, maxexposure = im.Exposure.MaxExposureTime,
            mingain = im.Exposure.MinGain, maxgain = im.Exposure.MaxGain, miniris = im.Exposure.MinIris,
            maxiris = im.Exposure.MaxIris, exposure = im.Exposure.ExposureTime, gain = im.Exposure.Gain,
            iris = im.Exposure.Iris;
  const int focusspeed = im.Focus.DefaultSpeed, nearlimit = im.Focus.NearLimit, sharpness = im.Sharpness;
  const int wdrlevel = im.WideDynamicRange.Level, crgain = im.WhiteBalance.CrGain, cbgain = im.WhiteBalance.CbGain;
  const char* backlightmode = fieldstr(im.BacklightCompensation.Mode);
  const char* exposuremode = fieldstr(im.Exposure.Mode);
  const char* priority = fieldstr(im.Exposure.Priority);
  const char* focusmode = fieldstr(im.Focus.AutoFocusMode);
  const char* ircut = fieldstr(im.IrCutFilter);
  const char* wdrmode = fieldstr(im.WideDynamicRange.Mode);
  const char* wbmode = fieldstr(im.WhiteBalance.Mode);
  return (*backlightmode == 0 || w.printf(kBacklightStandard, backlightmode, backlight)) &&
         w.printf(kLevelsStandard, brightness, saturation, contrast) &&
         (*exposuremode == 0 || *priority == 0 ||
          w.printf(kExposureStandard, exposuremode, priority, bottom, top, right, left, minexposure, maxexposure,
                   mingain, maxgain, miniris, maxiris, exposure, gain, iris)) &&
         (*focusmode == 0 || w.printf(kFocusStandard, focusmode, focusspeed, nearlimit)) &&
         (*ircut == 0 || w.printf(kIrCutFilterStandard, ircut)) && w.printf(kSharpnessStandard, sharpness) &&
         (*wdrmode == 0 || w.printf(kWdrStandard, wdrmode, wdrlevel)) &&
         (*wbmode == 0 || w.printf(kWhiteBalanceStandard, wbmode, crgain, cbgain));
}

// A single configuration: its fragment in the work buffer, then the document.
template <typename Rec, std::size_t N>
Outcome respondwithone(Request& r, Rec& rec, bool (*print)(soapxml::Writer&, Rec&), const char (&tmpl)[N]) {
  r.work[0] = 0;
  soapxml::Writer fragment(r.work);
  if (!print(fragment, rec)) r.work[0] = 0;
  soapxml::formatinto(r.response, sizeof r.response, tmpl, r.work);
  return Outcome::respond;
}

}  // namespace

Outcome GetVideoSources(Request& r) {
  ONVIF_VIDEO_SOURCE_S s{};
  KV_GetVideoSources(&s);
  ONVIF_IMAGING_SETTINGS_S& im = s.Imaging;
  const int framerate = s.Framerate, width = s.Resolution.Width, height = s.Resolution.Height;
  const int backlight = im.BacklightCompensation.Level, brightness = im.Brightness,
            saturation = im.ColorSaturation, contrast = im.Contrast;
  const int bottom = im.Exposure.Window.bottom, top = im.Exposure.Window.top, right = im.Exposure.Window.right,
            left = im.Exposure.Window.left;
  const int minexposure = im.Exposure.MinExposureTime, maxexposure = im.Exposure.MaxExposureTime,
            mingain = im.Exposure.MinGain, maxgain = im.Exposure.MaxGain, miniris = im.Exposure.MinIris,
            maxiris = im.Exposure.MaxIris, exposure = im.Exposure.ExposureTime, gain = im.Exposure.Gain,
            iris = im.Exposure.Iris;
  const int focusspeed = im.Focus.DefaultSpeed, nearlimit = im.Focus.NearLimit, sharpness = im.Sharpness;
  const int wdrlevel = im.WideDynamicRange.Level, crgain = im.WhiteBalance.CrGain, cbgain = im.WhiteBalance.CbGain;
  const char* token = fieldstr(s.token);
  if (cgi::standard(r)) {
    // A document that does not fit whole is not sent (the default fault).
    r.response[0] = 0;
    soapxml::Writer w(r.response);
    if (!(w.printf(kGetVideoSourcesStandardStart, token, framerate, width, height) &&
          printimagingstandard(w, im) && w.put(kGetVideoSourcesStandardEnd)))
      r.response[0] = 0;
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetVideoSourcesResponse, token, token, framerate, width,
                      height, fieldstr(im.BacklightCompensation.Mode), backlight, brightness, saturation, contrast,
                      fieldstr(im.Exposure.Mode), fieldstr(im.Exposure.Priority), bottom, top, right, left,
                      minexposure, maxexposure, mingain, maxgain, miniris, maxiris, exposure, gain, iris,
                      fieldstr(im.Focus.AutoFocusMode), focusspeed, nearlimit, fieldstr(im.IrCutFilter), sharpness,
                      fieldstr(im.WideDynamicRange.Mode), wdrlevel, fieldstr(im.WhiteBalance.Mode), crgain, cbgain);
  return Outcome::respond;
}

Outcome GetVideoSourceConfigurations(Request& r) {
  respondwithlistof<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(r, kGetVideoSourceConfigurationsResponse,
                                                        kGetVideoSourceConfigurationsStandard,
                                                        KV_GetVideoSourceConfiguration, printvscentry, printvsclisted);
  return Outcome::respond;
}

Outcome GetCompatibleVideoSourceConfigurations(Request& r) {
  respondwithlistof<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(
      r, kGetCompatibleVideoSourceConfigurationsResponse, kGetCompatibleVideoSourceConfigurationsStandard,
      KV_GetCompatibleVideoSourceConfigurations, printvscentry, printvsclisted);
  return Outcome::respond;
}

Outcome GetVideoSourceConfiguration(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_S rec{};
  readtext(r, "token", rec.token);
  r.work[0] = 0;
  KV_GetVideoSourceConfiguration(&rec);
  if (rec.SourceToken[0] == 0) return failnoentity(r, kNoVideoSourceConfigurationDetail);
  if (cgi::standard(r)) return respondwithone(r, rec, printvscsingle, kGetVideoSourceConfigurationStandard);
  return respondwithone(r, rec, printvscentry, kGetVideoSourceConfigurationResponse);
}

Outcome SetVideoSourceConfiguration(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_S rec{};
  readtext(r, "token", rec.token);
  readtext(r, "Name", rec.Name);
  rec.UseCount = readnumber(r, "UseCount");
  readtext(r, "SourceToken", rec.SourceToken);
  rec.Bounds.x = readnumber(r, "x");
  rec.Bounds.y = readnumber(r, "y");
  rec.Bounds.width = readnumber(r, "width");
  rec.Bounds.height = readnumber(r, "height");
  KV_SetVideoSourceConfiguration(&rec);
  soapxml::copyfield(r.response, kSetVideoSourceConfigurationResponse);
  return Outcome::respond;
}

Outcome GetVideoSourceConfigurationOptions(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S o{};
  readtext(r, "ConfigurationToken", o.ConfigurationToken);
  readtext(r, "ProfileToken", o.ProfileToken);
  KV_GetVideoSourceConfigurationOptions(&o);
  const int xmin = o.BoundsRange.XRange.Min, xmax = o.BoundsRange.XRange.Max;
  const int ymin = o.BoundsRange.YRange.Min, ymax = o.BoundsRange.YRange.Max;
  const int wmin = o.BoundsRange.WidthRange.Min, wmax = o.BoundsRange.WidthRange.Max;
  const int hmin = o.BoundsRange.HeightRange.Min, hmax = o.BoundsRange.HeightRange.Max;
  soapxml::formatinto(r.response, sizeof r.response,
                      cgi::standard(r) ? kGetVideoSourceConfigurationOptionsStandard
                                       : kGetVideoSourceConfigurationOptionsResponse,
                      xmin, xmax, ymin, ymax, wmin, wmax, hmin, hmax, fieldstr(o.VideoSourceTokensAvailable));
  return Outcome::respond;
}

Outcome GetVideoEncoderConfigurations(Request& r) {
  respondwithlistof<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(r, kGetVideoEncoderConfigurationsResponse,
                                                         kGetVideoEncoderConfigurationsStandard,
                                                         KV_GetVideoEncoderConfigurations, printvecentry, printveclisted);
  return Outcome::respond;
}

// Command 104 carries no payload: the token is checked for presence only,
// and the reply replaces the record.
Outcome GetVideoEncoderConfiguration(Request& r) {
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
  if (!readtext(r, "ConfigurationToken", rec.token)) return failnoprofile(r);
  if (KV_GetVideoEncoderConfiguration(&rec) != 0) return failnoprofile(r);
  if (cgi::standard(r)) return respondwithone(r, rec, printvecsingle, kGetVideoEncoderConfigurationStandard);
  return respondwithone(
      r, rec, +[](soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) { return printvec(w, c, VecElement::single); },
      kGetVideoEncoderConfigurationResponse);
}

Outcome SetVideoEncoderConfiguration(Request& r) {
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
  readtext(r, "token", rec.token);
  readtext(r, "Name", rec.Name);
  rec.UseCount = readnumber(r, "UseCount");
  readtext(r, "Encoding", rec.Encoding);
  rec.Resolution.Width = readnumber(r, "Width");
  rec.Resolution.Height = readnumber(r, "Height");
  rec.Quality = readnumber(r, "Quality");
  rec.RateControl.FrameRateLimit = readnumber(r, "FrameRateLimit");
  rec.RateControl.EncodingInterval = readnumber(r, "EncodingInterval");
  rec.RateControl.BitrateLimit = readnumber(r, "BitrateLimit");
  rec.MPEG4.GovLength = readnumber(r, "GovLength", "/MPEG4/");
  readtext(r, "Mpeg4Profile", rec.MPEG4.Mpeg4Profile);
  rec.H264.GovLength = readnumber(r, "GovLength", "/H264/");
  readtext(r, "H264Profile", rec.H264.H264Profile);
  readtext(r, "Type", rec.Multicast.Address.Type);
  readtext(r, "IPv4Address", rec.Multicast.Address.IPv4Address);
  readtext(r, "IPv6Address", rec.Multicast.Address.IPv6Address);
  rec.Multicast.Port = readnumber(r, "Port");
  readtext(r, "TTL", rec.Multicast.TTL);
  rec.Multicast.AutoStart = readnumber(r, "AutoStart");
  readtext(r, "SessionTimeout", rec.SessionTimeout);
  KV_SetVideoEncoderConfiguration(&rec);
  soapxml::copyfield(r.response, kSetVideoEncoderConfigurationResponse);
  return Outcome::respond;
}

Outcome GetCompatibleVideoEncoderConfigurations(Request& r) {
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
  readtext(r, "ProfileToken", rec.token);
  r.work[0] = 0;
  KV_GetVideoEncoderConfigurations(&rec);
  if (rec.token[0] == 0) return failnoentity(r, kNoCompatibleVideoEncoderConfigurationDetail);
  if (cgi::standard(r))
    return respondwithone(r, rec, printveclisted, kGetCompatibleVideoEncoderConfigurationsStandard);
  return respondwithone(r, rec, printvecentry, kGetCompatibleVideoEncoderConfigurationsResponse);
}

}  // namespace media
