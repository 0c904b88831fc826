// Creating and deleting profiles, attaching configurations to a profile and
// detaching them.
//
// Add and Remove records carry the profile token in token and, for Add, the
// configuration token in Name (SourceToken for the video source
// configuration).  Apart from DeleteProfile none of these learns whether the
// daemon took the record.
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/media.h"
#include "services/media/mediadocs.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media {

namespace {

using cgi::Outcome;
using cgi::Request;

#define SHORT_MEDIA_EMPTY(element) ENVELOPE_TRT SOAP_BODY_START "<" element "></" element ">" SOAP_END CRLF

constexpr const char kDeleteProfileResponse[] = SHORT_MEDIA_EMPTY("trt:DeleteProfileResponse");
constexpr const char kAddVideoSourceConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:AddVideoSourceConfigurationResponse");
constexpr const char kAddVideoEncoderConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:AddVideoEncoderConfigurationResponse");
constexpr const char kAddAudioSourceConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:AddAudioSourceConfigurationResponse");
constexpr const char kAddAudioEncoderConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:AddAudioEncoderConfigurationResponse");
constexpr const char kAddPTZConfigurationResponse[] = SHORT_MEDIA_EMPTY("trt:AddPTZConfigurationResponse");
constexpr const char kRemoveVideoEncoderConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:RemoveVideoEncoderConfigurationResponse");
constexpr const char kRemoveVideoSourceConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:RemoveVideoSourceConfigurationResponse");
constexpr const char kRemoveAudioSourceConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:RemoveAudioSourceConfigurationResponse");
constexpr const char kRemoveAudioEncoderConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:RemoveAudioEncoderConfigurationResponse");
constexpr const char kRemovePTZConfigurationResponse[] = SHORT_MEDIA_EMPTY("trt:RemovePTZConfigurationResponse");
constexpr const char kRemoveVideoAnalyticsConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:RemoveVideoAnalyticsConfigurationResponse");
constexpr const char kRemoveMetadataConfigurationResponse[] =
    SHORT_MEDIA_EMPTY("trt:RemoveMetadataConfigurationResponse");

Outcome failmissingname(Request& r) {
  return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kName,
                     kMissingNameReason, kMissingNameDetail);
}
Outcome failmissingtoken(Request& r) {
  return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kToken,
                     kMissingTokenReason, kMissingTokenDetail);
}

Outcome respondwith(Request& r, const char* document) {
  soapxml::copyfield(r.response, document);
  return Outcome::respond;
}

// Add: ProfileToken into token (missing: the missing-name fault), then
// ConfigurationToken into `second` (missing: the missing-token fault).
template <typename Rec, std::size_t N>
Outcome add(Request& r, Rec& rec, char (&second)[N], int (*call)(const Rec*), const char* response) {
  if (!readtext(r, "ProfileToken", rec.token)) return failmissingname(r);
  if (!readtext(r, "ConfigurationToken", second)) return failmissingtoken(r);
  call(&rec);
  return respondwith(r, response);
}

// Remove: ProfileToken into token; without it the record goes out all zero,
// or, where the token is required, the no-profile fault.
template <typename Rec>
Outcome remove(Request& r, bool required, int (*call)(const Rec*), const char* response) {
  Rec rec{};
  if (!readtext(r, "ProfileToken", rec.token) && required) return failnoprofile(r);
  call(&rec);
  return respondwith(r, response);
}

// Remove of a kind of configuration that no profile holds: the specified
// form refuses it; the standard form answers it when the profile exists, as
// the profile then holds no such configuration.
Outcome removeabsent(Request& r, const char* response) {
  if (!cgi::standard(r)) return failnoprofile(r);
  ONVIF_PROFILES_S profile{};
  profile.index = 3;
  if (!readtext(r, "ProfileToken", profile.token)) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  if (KV_GetProfile(&profile) != 0) return failnoprofile(r);
  return respondwith(r, response);
}

}  // namespace

Outcome CreateProfile(Request& r) {
  ONVIF_PROFILES_S profile{};
  if (!readtext(r, "Name", profile.Name)) return failmissingname(r);
  if (!readtext(r, "Token", profile.token)) return failmissingtoken(r);
  profile.index = 3;
  KV_CreateProfile(&profile);
  renderprofile(r, profile, "<trt:CreateProfileResponse><trt:Profile", "</trt:Profile></trt:CreateProfileResponse>",
                "trt:CreateProfileResponse");
  return Outcome::respond;
}

Outcome DeleteProfile(Request& r) {
  ONVIF_PROFILE_TOKEN_S rec{};
  if (!readtext(r, "ProfileToken", rec.ProfileToken)) return failnoprofile(r);
  if (KV_DeleteProfile(&rec) != 0) return failnoprofile(r);
  return respondwith(r, kDeleteProfileResponse);
}

Outcome AddVideoSourceConfiguration(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_S rec{};
  return add(r, rec, rec.SourceToken, KV_AddVideoSourceConfiguration, kAddVideoSourceConfigurationResponse);
}

Outcome AddVideoEncoderConfiguration(Request& r) {
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
  return add(r, rec, rec.Name, KV_AddVideoEncoderConfiguration, kAddVideoEncoderConfigurationResponse);
}

Outcome AddAudioSourceConfiguration(Request& r) {
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S rec{};
  return add(r, rec, rec.Name, KV_AddAudioSourceConfiguration, kAddAudioSourceConfigurationResponse);
}

Outcome AddAudioEncoderConfiguration(Request& r) {
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S rec{};
  return add(r, rec, rec.Name, KV_AddAudioEncoderConfiguration, kAddAudioEncoderConfigurationResponse);
}

Outcome AddPTZConfiguration(Request& r) {
  ONVIF_PROFILE_PTZ_CONFIGURATION_S rec{};
  return add(r, rec, rec.Name, KV_AddPTZConfiguration, kAddPTZConfigurationResponse);
}

Outcome RemoveVideoEncoderConfiguration(Request& r) {
  return remove<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(r, true, KV_RemoveVideoEncoderConfiguration,
                                                     kRemoveVideoEncoderConfigurationResponse);
}

Outcome RemoveVideoSourceConfiguration(Request& r) {
  return remove<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(r, true, KV_RemoveVideoSourceConfiguration,
                                                    kRemoveVideoSourceConfigurationResponse);
}

Outcome RemoveAudioSourceConfiguration(Request& r) {
  return remove<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(r, false, KV_RemoveAudioSourceConfiguration,
                                                    kRemoveAudioSourceConfigurationResponse);
}

Outcome RemoveAudioEncoderConfiguration(Request& r) {
  return remove<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(r, false, KV_RemoveAudioEncoderConfiguration,
                                                     kRemoveAudioEncoderConfigurationResponse);
}

Outcome RemovePTZConfiguration(Request& r) {
  return remove<ONVIF_PROFILE_PTZ_CONFIGURATION_S>(r, false, KV_RemovePTZConfiguration,
                                                   kRemovePTZConfigurationResponse);
}

Outcome RemoveVideoAnalyticsConfiguration(Request& r) {
  return removeabsent(r, kRemoveVideoAnalyticsConfigurationResponse);
}

Outcome RemoveMetadataConfiguration(Request& r) { return removeabsent(r, kRemoveMetadataConfigurationResponse); }

}  // namespace media
