// Media profiles as documents: GetProfiles, GetProfile and the single-profile
// rendering that CreateProfile shares.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/media.h"
#include "services/media/mediadocs.h"
#include "services/ptz/generic.h"
#include "soapxml/envelopes.h"
#include "soapxml/replaceall.h"
#include "soapxml/writer.h"

namespace media {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kSoapXmlContentType[] = "Content-Type: application/soap+xml; charset=UTF-8\r\n";

#define PROFILES_OPENING "<trt:GetProfilesResponse><trt:Profiles"
#define PROFILES_CLOSING "</trt:Profiles></trt:GetProfilesResponse>"

constexpr const char kProfilesStart[] = ENVELOPE_MEDIA SOAP_BODY_START "<trt:GetProfilesResponse>";
constexpr const char kProfilesEnd[] = "</trt:GetProfilesResponse>" SOAP_END CRLF;
constexpr const char kProfileStart[] = "<trt:Profiles token=\"%s\"><tt:Name>%s</tt:Name>";
constexpr const char kProfileEnd[] = "</trt:Profiles>";

// What both forms' PTZ configuration of a profile share: its start up to
// the default speed, and its limits with its end tag.
#define PROFILE_PTZ_START "<tt:PTZConfiguration token=\"%s\">" PROFILE_PTZ_FIELDS
#define PROFILE_PTZ_FIELDS                                                                    \
  "<tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>"                                        \
  "<tt:NodeToken>%s</tt:NodeToken>"                                                           \
  "<tt:DefaultAbsolutePantTiltPositionSpace>%s</tt:DefaultAbsolutePantTiltPositionSpace>"     \
  "<tt:DefaultAbsoluteZoomPositionSpace>%s</tt:DefaultAbsoluteZoomPositionSpace>"             \
  "<tt:DefaultRelativePanTiltTranslationSpace>%s</tt:DefaultRelativePanTiltTranslationSpace>" \
  "<tt:DefaultRelativeZoomTranslationSpace>%s</tt:DefaultRelativeZoomTranslationSpace>"       \
  "<tt:DefaultContinuousPanTiltVelocitySpace>%s</tt:DefaultContinuousPanTiltVelocitySpace>"   \
  "<tt:DefaultContinuousZoomVelocitySpace>%s</tt:DefaultContinuousZoomVelocitySpace>"
#define PROFILE_PTZ_LIMITS                                                                      \
  "<tt:PanTiltLimits><tt:Range><tt:URI>%s</tt:URI>"                                             \
  "<tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"                               \
  "<tt:YRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>" \
  "<tt:ZoomLimits><tt:Range><tt:URI>%s</tt:URI>"                                                \
  "<tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange></tt:Range></tt:ZoomLimits>"

// The PTZ configuration of a profile: "<tt:PanTilt  x=" with two blanks,
// "Pant" in the first space's name, Min before Max (the record keeps Max
// first).
constexpr const char kProfilePtz[] =
    PROFILE_PTZ_START
    "<tt:DefaultPTZSpeed><tt:PanTilt  x=\"%d\" y=\"%d\"></tt:PanTilt><tt:Zoom x=\"%d\"></tt:Zoom></tt:DefaultPTZSpeed>"
    "<tt:DefaultPTZTimeout>%s</tt:DefaultPTZTimeout>" PROFILE_PTZ_LIMITS "</tt:PTZConfiguration>";

// The standard form: a profile holds the configurations the daemon names
// (an empty token is none, and is left out), the PTZ configuration too; the
// PTZ vectors carry their coordinates as attributes, and an empty timeout is
// left out.
constexpr const char kProfilesStandardStart[] = ENVELOPE_TRT_TT SOAP_BODY_START "<%-s>";
constexpr const char kProfilesStandardEnd[] = "</%-s>" SOAP_END CRLF;
constexpr const char kProfileStandardStart[] = "<%-s token=\"%s\"><tt:Name>%s</tt:Name>";
constexpr const char kProfileStandardEnd[] = "</%-s>";
constexpr const char kGetProfilesElement[] = "trt:GetProfilesResponse";
constexpr const char kProfilesElement[] = "trt:Profiles";
constexpr const char kProfileElement[] = "trt:Profile";
// Its default speed in the generic speed spaces, and its limits the generic
// ranges (the daemon's are what generic values map onto: services/ptz/generic.h).
constexpr const char kProfilePtzStandardStart[] =
    "<%-s token=\"%s\">" PROFILE_PTZ_FIELDS
    "<tt:DefaultPTZSpeed><tt:PanTilt x=\"%s\" y=\"%s\"/><tt:Zoom x=\"%s\"/></tt:DefaultPTZSpeed>";
constexpr const char kProfilePtzStandardTimeout[] = "<tt:DefaultPTZTimeout>%s</tt:DefaultPTZTimeout>";
constexpr const char kProfilePtzStandardEnd[] = PROFILE_PTZ_LIMITS "</%-s>";

constexpr const char kGetProfileFaultDetail[] = "The media profile does not exist-ProfileToken.";
constexpr const char kGetProfileNotFoundDetail[] = "The media profile does not exist-KV_GetProfile(%s).";

bool printptz(soapxml::Writer& w, ONVIF_PROFILE_PTZ_CONFIGURATION_S& c) {
  const int usecount = c.UseCount;
  const int speedx = c.DefaultPTZSpeed.PanTilt.x, speedy = c.DefaultPTZSpeed.PanTilt.y,
            zoomx = c.DefaultPTZSpeed.Zoom.x;
  const int xmin = c.PanTiltLimits.XRange.Min, xmax = c.PanTiltLimits.XRange.Max;
  const int ymin = c.PanTiltLimits.YRange.Min, ymax = c.PanTiltLimits.YRange.Max;
  const int zmin = c.ZoomLimits.XRange.Min, zmax = c.ZoomLimits.XRange.Max;
  return w.print<kProfilePtz>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.NodeToken),
                  fieldstr(c.DefaultAbsolutePantTiltPositionSpace), fieldstr(c.DefaultAbsoluteZoomPositionSpace),
                  fieldstr(c.DefaultRelativePanTiltTranslationSpace), fieldstr(c.DefaultRelativeZoomTranslationSpace),
                  fieldstr(c.DefaultContinuousPanTiltVelocitySpace), fieldstr(c.DefaultContinuousZoomVelocitySpace),
                  speedx, speedy, zoomx, fieldstr(c.DefaultPTZTimeout), fieldstr(c.PanTiltLimits.Range.URI), xmin,
                  xmax, ymin, ymax, fieldstr(c.ZoomLimits.Range.URI), zmin, zmax);
}

// One trt:Profiles element; the PTZ configuration only in the single-profile
// document.
bool printprofile(soapxml::Writer& w, ONVIF_PROFILES_S& p, bool withptz) {
  return w.print<kProfileStart>(fieldstr(p.token), fieldstr(p.Name)) &&
         printvsc(w, p.VideoSourceConfiguration, VscElement::profile) && printasc(w, p.AudioSourceConfiguration) &&
         printvec(w, p.VideoEncoderConfiguration, VecElement::configuration) &&
         printaec(w, p.AudioEncoderConfiguration) && (!withptz || printptz(w, p.PTZConfiguration)) &&
         w.put(kProfileEnd);
}

// One profile in the standard form, in the element `element`.
bool printprofilestandard(soapxml::Writer& w, ONVIF_PROFILES_S& p, const char* element) {
  return w.print<kProfileStandardStart>(element, fieldstr(p.token), fieldstr(p.Name)) &&
         (p.VideoSourceConfiguration.token[0] == 0 ||
          printvscstandard(w, p.VideoSourceConfiguration, "tt:VideoSourceConfiguration")) &&
         (p.AudioSourceConfiguration.token[0] == 0 ||
          printascstandard(w, p.AudioSourceConfiguration, "tt:AudioSourceConfiguration")) &&
         (p.VideoEncoderConfiguration.token[0] == 0 || !describable(p.VideoEncoderConfiguration) ||
          printvecstandard(w, p.VideoEncoderConfiguration, "tt:VideoEncoderConfiguration")) &&
         (p.AudioEncoderConfiguration.token[0] == 0 ||
          printaecstandard(w, p.AudioEncoderConfiguration, "tt:AudioEncoderConfiguration")) &&
         (p.PTZConfiguration.token[0] == 0 || printptzstandard(w, p.PTZConfiguration, "tt:PTZConfiguration")) &&
         w.print<kProfileStandardEnd>(element);
}

// A document that does not fit whole is not sent: the response buffer is
// emptied, which answers the default fault.
void finish(Request& r, const soapxml::Writer& w) {
  if (w.truncated()) r.response[0] = 0;
}

}  // namespace

bool printptzstandard(soapxml::Writer& w, ONVIF_PROFILE_PTZ_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount;
  ptz::Axes axes{};
  ptz::findnodeaxes(c.NodeToken, axes);
  char speedx[ptz::kGenericText], speedy[ptz::kGenericText], zoomx[ptz::kGenericText];
  ptz::generictext(c.DefaultPTZSpeed.PanTilt.x, axes.speed.x, speedx);
  ptz::generictext(c.DefaultPTZSpeed.PanTilt.y, axes.speed.y, speedy);
  ptz::generictext(c.DefaultPTZSpeed.Zoom.x, axes.speed.zoom, zoomx);
  const int xmin = -1, xmax = 1, ymin = -1, ymax = 1, zmin = 0, zmax = 1;
  const char* timeout = fieldstr(c.DefaultPTZTimeout);
  return w.print<kProfilePtzStandardStart>(element, fieldstr(c.token), fieldstr(c.Name), usecount,
                  fieldstr(c.NodeToken), fieldstr(c.DefaultAbsolutePantTiltPositionSpace),
                  fieldstr(c.DefaultAbsoluteZoomPositionSpace), fieldstr(c.DefaultRelativePanTiltTranslationSpace),
                  fieldstr(c.DefaultRelativeZoomTranslationSpace), fieldstr(c.DefaultContinuousPanTiltVelocitySpace),
                  fieldstr(c.DefaultContinuousZoomVelocitySpace), speedx, speedy, zoomx) &&
         (*timeout == 0 || w.print<kProfilePtzStandardTimeout>(timeout)) &&
         w.print<kProfilePtzStandardEnd>(fieldstr(c.PanTiltLimits.Range.URI), xmin, xmax, ymin, ymax,
                  fieldstr(c.ZoomLimits.Range.URI), zmin, zmax, element);
}

void renderprofile(Request& r, ONVIF_PROFILES_S& profile, const char* opening, const char* closing,
                   const char* response) {
  r.response[0] = 0;
  if (cgi::standard(r)) {
    soapxml::Writer w(r.response);
    w.print<kProfilesStandardStart>(response) && printprofilestandard(w, profile, kProfileElement) &&
        w.print<kProfilesStandardEnd>(response);
    finish(r, w);
    return;
  }
  soapxml::Writer w(r.response);
  w.put(kProfilesStart) && printprofile(w, profile, true) && w.put(kProfilesEnd);
  finish(r, w);
  soapxml::replaceall(r.response, r.work, sizeof r.work, PROFILES_OPENING, opening);
  soapxml::replaceall(r.work, r.response, sizeof r.response, PROFILES_CLOSING, closing);
}

Outcome GetProfiles(Request& r) {
  ONVIF_PROFILES_S first{};
  ONVIF_PROFILES_S second{};
  first.index = 0;
  KV_GetProfiles(&first);
  second.index = 1;
  KV_GetProfiles(&second);
  soapxml::copyfield(r.contenttype, kSoapXmlContentType);
  r.response[0] = 0;
  soapxml::Writer w(r.response);
  if (cgi::standard(r))
    w.print<kProfilesStandardStart>(kGetProfilesElement) && printprofilestandard(w, first, kProfilesElement) &&
        printprofilestandard(w, second, kProfilesElement) && w.print<kProfilesStandardEnd>(kGetProfilesElement);
  else
    w.put(kProfilesStart) && printprofile(w, first, false) && printprofile(w, second, false) &&
        w.put(kProfilesEnd);
  finish(r, w);
  return Outcome::respond;
}

Outcome GetProfile(Request& r) {
  ONVIF_PROFILES_S profile{};
  profile.index = 3;
  if (cgi::readvalue(r, "ProfileToken") < 1)
    return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal,
                       cgi::subsubcode::kNoProfile, kNoProfileReason, kGetProfileFaultDetail);
  cgi::storetext(r, profile.token);
  if (KV_GetProfile(&profile) != 0) {
    char detail[sizeof r.fault.detail];
    soapxml::formatinto(detail, sizeof detail, kGetProfileNotFoundDetail, fieldstr(profile.token));
    return cgi::fault3(r, cgi::standardfault::kNoProfile, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoProfile,
                       kNoProfileReason, detail);
  }
  renderprofile(r, profile, "<trt:GetProfileResponse><trt:Profile", "</trt:Profile></trt:GetProfileResponse>",
                "trt:GetProfileResponse");
  return Outcome::respond;
}

}  // namespace media
