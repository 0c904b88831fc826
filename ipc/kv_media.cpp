// Media calls: profiles, configurations, sources and the stream URI.
#include <cstddef>
#include <cstring>

#include "ipc/kv.h"
#include "ipc/kvcall.h"

using kv::c0;
using kv::c1;

int KV_GetProfiles(ONVIF_PROFILES_S* rec) {
  kv::exchange<kv::GetProfiles>(rec);
  return rec->token[0] != 0 || rec->Name[0] != 0 ? 0 : -1;
}

int KV_CreateProfile(ONVIF_PROFILES_S* rec) { return c0(kv::exchange<kv::CreateProfile>(rec)); }

int KV_GetProfile(ONVIF_PROFILES_S* rec) {
  kv::exchange<kv::GetProfile>(rec);
  return rec->token[0] != 0 ? 0 : -1;
}

int KV_DeleteProfile(ONVIF_PROFILE_TOKEN_S* rec) {
  kv::exchange<kv::DeleteProfile>(rec);
  return rec->ProfileToken[0] != 0 ? -1 : 0;
}

int KV_AddVideoSourceConfiguration(const ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::AddVideoSourceConfiguration>(rec));
}
int KV_RemoveVideoSourceConfiguration(const ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::RemoveVideoSourceConfiguration>(rec));
}
int KV_AddVideoEncoderConfiguration(const ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::AddVideoEncoderConfiguration>(rec));
}
int KV_RemoveVideoEncoderConfiguration(const ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::RemoveVideoEncoderConfiguration>(rec));
}
int KV_GetVideoEncoderConfiguration(ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec) {
  return c1(kv::get<kv::GetVideoEncoderConfiguration>(rec));
}
int KV_SetVideoEncoderConfiguration(const ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::SetVideoEncoderConfiguration>(rec));
}
int KV_AddAudioSourceConfiguration(const ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::AddAudioSourceConfiguration>(rec));
}
int KV_RemoveAudioSourceConfiguration(const ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::RemoveAudioSourceConfiguration>(rec));
}
int KV_AddAudioEncoderConfiguration(const ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::AddAudioEncoderConfiguration>(rec));
}
int KV_RemoveAudioEncoderConfiguration(const ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::RemoveAudioEncoderConfiguration>(rec));
}
int KV_AddPTZConfiguration(const ONVIF_PROFILE_PTZ_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::AddPTZConfiguration>(rec));
}
int KV_RemovePTZConfiguration(const ONVIF_PROFILE_PTZ_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::RemovePTZConfiguration>(rec));
}

int KV_GetStreamUri(const char* protocol, ONVIF_STREAM_URI_S* rec) {
  const int result = c1(kv::get<kv::GetStreamUri>(rec));

  const char* scheme = "rtsp://";
  if (protocol != nullptr && std::strcmp(protocol, "UDP") == 0)
    scheme = "RTSP://";
  else if (protocol != nullptr && std::strcmp(protocol, "HTTP") == 0)
    scheme = "http://";

  // The URI is composed in a scratch as wide as the field; the daemon's text
  // may fill its field without a terminating zero, and what does not fit
  // behind the scheme is cut.
  char uri[sizeof rec->Uri] = {};
  static_assert(sizeof uri == 64, "the stream URI is composed in 64 bytes");
  const std::size_t schemelength = std::strlen(scheme);
  std::size_t textlength = strnlen(rec->Uri, sizeof rec->Uri);
  if (textlength > sizeof uri - 1 - schemelength) textlength = sizeof uri - 1 - schemelength;
  std::memcpy(uri, scheme, schemelength);
  std::memcpy(uri + schemelength, rec->Uri, textlength);
  std::memset(rec->Uri, 0, sizeof rec->Uri);
  std::memcpy(rec->Uri, uri, sizeof rec->Uri);
  return result;
}

int KV_GetAudioSources(ONVIF_AUDIO_SOURCE_S* rec) { return c0(kv::exchange<kv::GetAudioSources>(rec)); }

int KV_GetAudioSourceConfiguration(ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec) {
  // Only the bytes before ForcePersistence travel in the frame; the frame's
  // remaining bytes are reserved and go out as zero.
  constexpr std::size_t carried = offsetof(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, ForcePersistence);
  static_assert(carried == 196 && carried < sizeof(ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S));
  ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S frame{};
  std::memcpy(&frame, rec, carried);
  kv::exchange<kv::GetAudioSourceConfiguration>(&frame);
  std::memcpy(rec, &frame, carried);
  return 0;  // C0
}

int KV_GetAudioSourceConfigurationOptions(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S* rec) {
  return c0(kv::exchange<kv::GetAudioSourceConfigurationOptions>(rec));
}
int KV_SetAudioSourceConfiguration(const ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::SetAudioSourceConfiguration>(rec));
}
int KV_GetAudioEncoderConfiguration(ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::exchange<kv::GetAudioEncoderConfiguration>(rec));
}
int KV_SetAudioEncoderConfiguration(const ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::SetAudioEncoderConfiguration>(rec));
}
int KV_GetAudioEncoderConfigurationOptions(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S* rec) {
  return c0(kv::exchange<kv::GetAudioEncoderConfigurationOptions>(rec));
}

int KV_GetVideoSources(ONVIF_VIDEO_SOURCE_S* rec) { return c0(kv::exchange<kv::GetVideoSources>(rec)); }
int KV_GetVideoSourceConfiguration(ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::exchange<kv::GetVideoSourceConfiguration>(rec));
}
int KV_SetVideoSourceConfiguration(const ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::SetVideoSourceConfiguration>(rec));
}
int KV_GetCompatibleVideoSourceConfigurations(ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec) {
  return c0(kv::exchange<kv::GetCompatibleVideoSourceConfigurations>(rec));
}
int KV_GetVideoSourceConfigurationOptions(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S* rec) {
  return c0(kv::exchange<kv::GetVideoSourceConfigurationOptions>(rec));
}
int KV_GetVideoEncoderConfigurations(ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec) {
  return kv::exchange<kv::GetVideoEncoderConfigurations>(rec);  // C6
}
