// Creating and deleting profiles, and adding configurations to a profile or
// removing them, through the daemon's add and remove call of each kind.
//
// A configuration is looked up before it is added; the daemon's add and
// remove calls answer nothing, so the profile is read back after them: a
// configuration that is not in its slot then was not taken.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media2/media2.h"
#include "services/media2/media2docs.h"
#include "soapxml/writer.h"

namespace media2 {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kCreateProfileResponse[] =
    MEDIA2_BODY("<tr2:CreateProfileResponse><tr2:Token>%s</tr2:Token></tr2:CreateProfileResponse>");
constexpr const char kDeleteProfileResponse[] = "tr2:DeleteProfileResponse";
constexpr const char kAddConfigurationResponse[] = "tr2:AddConfigurationResponse";
constexpr const char kRemoveConfigurationResponse[] = "tr2:RemoveConfigurationResponse";

// A fresh profile token: "Profile_" and the first number from the count of
// profiles up that no profile of the daemon has.
constexpr const char kFreshToken[] = "Profile_%d";

// The profile of that token into p; false when the daemon has none.
bool getprofile(std::string_view token, ONVIF_PROFILES_S* p) {
  std::memset(p, 0, sizeof *p);
  p->index = 3;
  soapxml::copyfield(p->token, token);
  return KV_GetProfile(p) == 0;
}

// The token of the configuration of one kind in a profile.
const char* slot(ONVIF_PROFILES_S& p, unsigned kind) {
  switch (kind) {
    case kVideoSource: return fieldstr(p.VideoSourceConfiguration.token);
    case kAudioSource: return fieldstr(p.AudioSourceConfiguration.token);
    case kVideoEncoder: return fieldstr(p.VideoEncoderConfiguration.token);
    case kAudioEncoder: return fieldstr(p.AudioEncoderConfiguration.token);
    case kPTZ: return fieldstr(p.PTZConfiguration.token);
  }
  return "";
}

// Puts the configuration `token` of one kind into the profile: the add
// record of that kind, the profile token in token and the configuration
// token in the kind's second field.
void add(std::string_view profile, unsigned kind, std::string_view token) {
  switch (kind) {
    case kVideoSource: {
      ONVIF_VIDEO_SOURCE_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      soapxml::copyfield(rec.SourceToken, token);
      KV_AddVideoSourceConfiguration(&rec);
      return;
    }
    case kAudioSource: {
      ONVIF_AUDIO_SOURCE_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      soapxml::copyfield(rec.Name, token);
      KV_AddAudioSourceConfiguration(&rec);
      return;
    }
    case kVideoEncoder: {
      ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      soapxml::copyfield(rec.Name, token);
      KV_AddVideoEncoderConfiguration(&rec);
      return;
    }
    case kAudioEncoder: {
      ONVIF_AUDIO_ENCODER_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      soapxml::copyfield(rec.Name, token);
      KV_AddAudioEncoderConfiguration(&rec);
      return;
    }
    case kPTZ: {
      ONVIF_PROFILE_PTZ_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      soapxml::copyfield(rec.Name, token);
      KV_AddPTZConfiguration(&rec);
      return;
    }
  }
}

// Empties the profile's slot of one kind.
void remove(std::string_view profile, unsigned kind) {
  switch (kind) {
    case kVideoSource: {
      ONVIF_VIDEO_SOURCE_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      KV_RemoveVideoSourceConfiguration(&rec);
      return;
    }
    case kAudioSource: {
      ONVIF_AUDIO_SOURCE_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      KV_RemoveAudioSourceConfiguration(&rec);
      return;
    }
    case kVideoEncoder: {
      ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      KV_RemoveVideoEncoderConfiguration(&rec);
      return;
    }
    case kAudioEncoder: {
      ONVIF_AUDIO_ENCODER_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      KV_RemoveAudioEncoderConfiguration(&rec);
      return;
    }
    case kPTZ: {
      ONVIF_PROFILE_PTZ_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, profile);
      KV_RemovePTZConfiguration(&rec);
      return;
    }
  }
}

// Whether the daemon has the configuration `token` of one kind: its lookup
// with the token and index 0 gives that configuration or none.  PTZ
// configurations are listed by another protocol; the read-back judges them.
bool exists(unsigned kind, std::string_view token) {
  switch (kind) {
    case kVideoSource: {
      ONVIF_VIDEO_SOURCE_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, token);
      KV_GetVideoSourceConfiguration(&rec);
      return rec.SourceToken[0] != 0;
    }
    case kAudioSource: {
      ONVIF_AUDIO_SOURCE_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, token);
      KV_GetAudioSourceConfiguration(&rec);
      return rec.SourceToken[0] != 0;
    }
    case kVideoEncoder: {
      ONVIF_VIDEO_ENCODER_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, token);
      KV_GetVideoEncoderConfigurations(&rec);
      return rec.token[0] != 0;
    }
    case kAudioEncoder: {
      ONVIF_AUDIO_ENCODER_CONFIGURATION_S rec{};
      soapxml::copyfield(rec.token, token);
      KV_GetAudioEncoderConfiguration(&rec);
      return rec.token[0] != 0;
    }
  }
  return true;
}

bool onekind(unsigned kind) { return kind != 0 && (kind & (kind - 1)) == 0 && (kind & kAllKinds) == kind; }

// Adds the request's configurations to the profile, then reads it back:
// every one must stand in its slot.  A kind the daemon has no
// configurations of is not supported; an unknown kind, a missing token or
// a configuration the daemon did not take is no such configuration.
Outcome addconfigurations(Request& r, std::string_view profile) {
  ConfigurationRef ref;
  std::size_t at = 0;
  int added = 0;
  while (nextconfiguration(r, &at, &ref)) {
    if (ref.refused) return cgi::failinvalidtext(r);
    if (ref.kind == 0) return cgi::failnotsupported(r);
    if (!onekind(ref.kind) || ref.token[0] == 0 || !exists(ref.kind, ref.token)) return failnoconfiguration(r);
    add(profile, ref.kind, ref.token);
    ++added;
  }
  if (added == 0) return Outcome::respond;
  ONVIF_PROFILES_S p;
  if (!getprofile(profile, &p)) return failnoprofile(r);
  at = 0;
  while (nextconfiguration(r, &at, &ref))
    if (std::strcmp(slot(p, ref.kind), ref.token) != 0) return failnoconfiguration(r);
  return Outcome::respond;
}

}  // namespace

Outcome CreateProfile(Request& r) {
  ONVIF_PROFILES_S p{};
  if (cgi::readvalue(r, "Name") < 1) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  cgi::storetext(r, p.Name);
  if (r.refusedtext != 0) return cgi::failinvalidtext(r);

  // A token that none of the daemon's profiles has.
  char token[sizeof p.token];
  int count = 0;
  for (int index = 0; index < cgi::kMaxListEntries; ++index) {
    ONVIF_PROFILES_S listed{};
    listed.index = index;
    if (KV_GetProfiles(&listed) != 0) break;
    ++count;
  }
  for (int n = count + 1;; ++n) {
    soapxml::formatinto(token, sizeof token, kFreshToken, n);
    ONVIF_PROFILES_S existing;
    if (!getprofile(token, &existing) || n > count + cgi::kMaxListEntries) break;
  }

  p.index = 3;
  soapxml::copyfield(p.token, token);
  KV_CreateProfile(&p);
  if (p.token[0] == 0) return failmaxprofiles(r);
  // The daemon's token for the profile.
  soapxml::copyfield(token, soapxml::fieldtext(p.token));
  const Outcome added = addconfigurations(r, token);
  if (added != Outcome::respond) return added;
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kCreateProfileResponse, static_cast<const char*>(token));
  return Outcome::respond;
}

Outcome DeleteProfile(Request& r) {
  ONVIF_PROFILE_TOKEN_S rec{};
  if (cgi::readvalue(r, "Token") < 1) return failnoprofile(r);
  cgi::storetext(r, rec.ProfileToken);
  if (r.refusedtext != 0) return cgi::failinvalidtext(r);
  if (KV_DeleteProfile(&rec) != 0) return failnoprofile(r);
  respondempty(r, kDeleteProfileResponse);
  return Outcome::respond;
}

Outcome AddConfiguration(Request& r) {
  char profile[sizeof(ONVIF_PROFILES_S::token)] = {};
  if (cgi::readvalue(r, "ProfileToken") < 1) return failnoprofile(r);
  cgi::storetext(r, profile);
  if (r.refusedtext != 0) return cgi::failinvalidtext(r);
  ONVIF_PROFILES_S p;
  if (!getprofile(profile, &p)) return failnoprofile(r);
  const Outcome added = addconfigurations(r, profile);
  if (added != Outcome::respond) return added;
  respondempty(r, kAddConfigurationResponse);
  return Outcome::respond;
}

// Without a token a reference removes whatever configuration of its kind
// the profile holds; with one, the kind's slot is emptied as well (the
// daemon's remove calls name no configuration).
Outcome RemoveConfiguration(Request& r) {
  char profile[sizeof(ONVIF_PROFILES_S::token)] = {};
  if (cgi::readvalue(r, "ProfileToken") < 1) return failnoprofile(r);
  cgi::storetext(r, profile);
  if (r.refusedtext != 0) return cgi::failinvalidtext(r);
  ONVIF_PROFILES_S p;
  if (!getprofile(profile, &p)) return failnoprofile(r);
  ConfigurationRef ref;
  std::size_t at = 0;
  while (nextconfiguration(r, &at, &ref)) {
    if (ref.refused) return cgi::failinvalidtext(r);
    if (ref.kind == 0) return cgi::failnotsupported(r);
    if (ref.kind == kUnknownKind) return failnoconfiguration(r);
    if (ref.token[0] != 0 && std::strcmp(slot(p, ref.kind), ref.token) != 0) return failnoconfiguration(r);
    for (unsigned kind = 1; kind <= kPTZ; kind <<= 1)
      if ((ref.kind & kind) != 0) remove(profile, kind);
  }
  respondempty(r, kRemoveConfigurationResponse);
  return Outcome::respond;
}

}  // namespace media2
