// The camera's state as configd keeps it, and its JSON state file.
//
// The file is one JSON object with a section per service ("device",
// "media", "ptz", "imaging", "events"); each member of a section is one
// record, or a list of records, named by the field lists of records/*.h
// (see recordjson.h).  Two kinds of entry are configd's own:
//
//   media.profiles[]        token, Name and, for each of the five
//                           configuration slots, the token of the
//                           configuration in it ("" for none)
//   ptz.configurations[]    the stand-alone PTZ configuration record plus
//                           the configuration's Name
//
// Values the daemon computes (UseCount, list selectors, request-only
// tokens) are not kept.  Saving writes a temporary file beside the state
// file, flushes it to disk and renames it over the old one, so that a crash
// leaves either the old or the new file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/device.h"
#include "records/events.h"
#include "records/imaging.h"
#include "records/media.h"
#include "records/ptz.h"

namespace configd {

// Bounds of the lists, so that no client can grow the state without end.
inline constexpr std::size_t kMaxScopes = 8;  // the scope table of command 130
inline constexpr std::size_t kMaxProfiles = 16;
inline constexpr std::size_t kMaxConfigurations = 16;
inline constexpr std::size_t kMaxSources = 4;
inline constexpr std::size_t kMaxNodes = 4;
inline constexpr std::size_t kMaxPresets = 64;
inline constexpr std::size_t kMaxInterfaces = 4;
inline constexpr std::size_t kMaxProtocols = 8;
inline constexpr std::size_t kMaxFilters = 16;

struct Profile {
  std::string token;
  std::string name;
  // Tokens of the configurations in the profile; empty for none.
  std::string videoSource, audioSource, videoEncoder, audioEncoder, ptz;
};

struct PtzConfiguration {
  ONVIF_PTZ_CONFIGURATION_S record{};
  std::string name;  // the stand-alone record has no Name; the profile's copy does
};

struct State {
  // Device management.
  ONVIF_DEVICE_INFORMATION_S deviceInformation{};
  ONVIF_CAPABILITIES_S capabilities{};
  ONVIF_HOSTNAME_S hostname{};
  ONVIF_DNS_S dns{};
  ONVIF_NTP_S ntp{};
  ONVIF_DYNAMICDNS_S dynamicDNS{};
  std::vector<ONVIF_NETWORK_INTERFACE_S> networkInterfaces;
  std::vector<ONVIF_NETWORK_PROTOCOL_S> networkProtocols;
  ONVIF_NETWORK_GATEWAY_S networkDefaultGateway{};
  ONVIF_ZERO_CONFIGURATION_S zeroConfiguration{};
  std::vector<ONVIF_IPADDRESS_FILTER_S> ipAddressFilters;
  ONVIF_DATE_TIME_S systemDateAndTime{};
  ONVIF_SYSTEM_BACKUP_S systemBackup{};
  ONVIF_SUPPORT_INFORMATION_S supportInformation{};
  ONVIF_DP_ADDRESSES_S dpAddresses{};
  std::vector<ONVIF_SCOPE_S> scopes;

  // Media.
  std::vector<Profile> profiles;
  std::vector<ONVIF_VIDEO_SOURCE_S> videoSources;  // with each source's imaging settings
  std::vector<ONVIF_VIDEO_SOURCE_CONFIGURATION_S> videoSourceConfigurations;
  ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S videoSourceConfigurationOptions{};
  std::vector<ONVIF_VIDEO_ENCODER_CONFIGURATION_S> videoEncoderConfigurations;
  std::vector<ONVIF_AUDIO_SOURCE_S> audioSources;
  std::vector<ONVIF_AUDIO_SOURCE_CONFIGURATION_S> audioSourceConfigurations;
  ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S audioSourceConfigurationOptions{};
  std::vector<ONVIF_AUDIO_ENCODER_CONFIGURATION_S> audioEncoderConfigurations;
  ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S audioEncoderConfigurationOptions{};
  ONVIF_STREAM_URI_S streamUri{};

  // PTZ: one head, whose status, presets and home position these are.
  std::vector<ONVIF_PTZ_NODE_S> ptzNodes;
  std::vector<PtzConfiguration> ptzConfigurations;
  ONVIF_PTZ_CONFIGURATION_OPTIONS_S ptzConfigurationOptions{};
  ONVIF_PTZ_STATUS_S ptzStatus{};
  // Wall-clock milliseconds at which the running continuous move ends; 0
  // when it runs until stopped (or nothing moves).
  std::int64_t ptzMoveEnds = 0;
  std::vector<ONVIF_PTZ_PRESET_S> ptzPresets;  // PresetToken, PresetName, listedPosition
  ONVIF_PTZ_VECTOR_S ptzHomePosition{};

  // Imaging, one entry per video source (VideoSourceToken).
  std::vector<ONVIF_IMAGING_OPTIONS_S> imagingOptions;
  std::vector<ONVIF_IMAGING_MOVE_OPTIONS_S> imagingMoveOptions;
  std::vector<ONVIF_IMAGING_STATUS_S> imagingStatus;

  // Events.
  ONVIF_EVENT_MESSAGES_S eventMessages{};
  ONVIF_EVENT_PROPERTIES_S eventProperties{};
};

// The state as the text of a state file, and back.  parsestate throws
// StateError naming what is wrong (where names the file in messages).
std::string formatstate(const State& state);
State parsestate(const std::string& text, const std::string& where);

// Reads a state file; throws StateError when it cannot be read or used.
State loadstate(const std::string& path);
// Writes the state file atomically.  false with a message on failure; the
// old file is then untouched.
bool savestate(const State& state, const std::string& path, std::string* error);

// The built-in camera.  host is what the service addresses and the stream
// URI name (host or host:port of the web server).
State defaultstate(const std::string& host);
// Points the five service addresses of the capabilities at host.  Returns
// whether anything changed.
bool advertise(State& state, const std::string& host);

}  // namespace configd
