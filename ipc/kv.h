// The daemon client calls: one KV_ call per daemon command, plus a few that
// answer locally.  Codes and sizes come from the rows of ipc/catalogue.h;
// records from records/*.h.  Every call is one exchange (ipcrequest), none
// retries.
//
// How to call:
//   get       KV_GetHostname(&rec)          rec cleared (or prepared) by the caller,
//                                           the reply lands in it
//   set       KV_SetHostname(&rec)          rec sent as is
//   exchange  KV_GetProfile(&rec)           rec sent, the reply replaces it
//   signal    KV_SystemReboot()
//   list      for (int s = 0; (s = KV_GetNodes(&rec, s)) != 0;) { use rec }
//             (the first call passes selector 0; every later one the
//             continuation the previous one returned)
//
// Results (written next to each call):
//   C0  always 0.  A get or exchange record the daemon did not answer stays
//       as the caller prepared it; a reply cut short leaves the bytes that
//       arrived.  The caller judges the record itself.
//   C1  -1 when the exchange brought no reply payload, else 0.
//   C2  0 when the returned profile has a token or a name, else -1.
//   C3  0 when the returned profile has a token, else -1.
//   C4  -1 when the returned delete record is not empty (first byte not 0),
//       else 0.
//   C5  the continuation word of the returned record; 0 when no complete
//       record came back, so that a list always ends.
//   C6  the ipcrequest result itself (ipc/transport.h).
// C2 to C4 judge the record after the exchange whether or not the daemon
// answered: a record that went out with a token and got no answer still has it.
#pragma once

#include <cstddef>

#include "ipc/catalogue.h"
#include "records/device.h"
#include "records/events.h"
#include "records/imaging.h"
#include "records/media.h"
#include "records/ptz.h"

// ---- device management ------------------------------------------------------

int KV_GetCapabilities(ONVIF_CAPABILITIES_S* rec);            // C1
int KV_GetHostname(ONVIF_HOSTNAME_S* rec);                    // C1
int KV_SetHostname(const ONVIF_HOSTNAME_S* rec);              // C0
int KV_GetDNS(ONVIF_DNS_S* rec);                              // C1
int KV_SetDNS(const ONVIF_DNS_S* rec);                        // C0
int KV_GetNTP(ONVIF_NTP_S* rec);                              // C1
int KV_SetNTP(const ONVIF_NTP_S* rec);                        // C0
int KV_GetDynamicDNS(ONVIF_DYNAMICDNS_S* rec);                // C1
int KV_SetDynamicDNS(const ONVIF_DYNAMICDNS_S* rec);          // C0
int KV_GetNetworkInterfaces(ONVIF_NETWORK_INTERFACE_S* rec);  // C1
int KV_SetNetworkInterfaces(const ONVIF_NETWORK_INTERFACE_S* rec);      // C0
int KV_GetNetworkProtocols(ONVIF_NETWORK_PROTOCOL_S* rec);              // C1
int KV_SetNetworkProtocols(const ONVIF_NETWORK_PROTOCOL_S* rec);        // C0
int KV_GetNetworkDefaultGateway(ONVIF_NETWORK_GATEWAY_S* rec);          // C1
int KV_SetNetworkDefaultGateway(const ONVIF_NETWORK_GATEWAY_S* rec);    // C0
int KV_GetZeroConfiguration(ONVIF_ZERO_CONFIGURATION_S* rec);           // C1
int KV_SetZeroConfiguration(const ONVIF_ZERO_CONFIGURATION_S* rec);     // C0
int KV_GetIPAddressFilter(ONVIF_IPADDRESS_FILTER_S* rec);               // C1
int KV_SetIPAddressFilter(const ONVIF_IPADDRESS_FILTER_S* rec);         // C0
int KV_AddIPAddressFilter(const ONVIF_IPADDRESS_FILTER_S* rec);         // C0
int KV_RemoveIPAddressFilter(const ONVIF_IPADDRESS_FILTER_S* rec);      // C0
int KV_GetDeviceInformation(ONVIF_DEVICE_INFORMATION_S* rec);           // C1
int KV_GetSystemBackup(ONVIF_SYSTEM_BACKUP_S* rec);                     // C1
int KV_RestoreSystem(const ONVIF_SYSTEM_BACKUP_S* rec);                 // C0
int KV_GetSystemDateAndTime(ONVIF_DATE_TIME_S* rec);                    // C1
int KV_SetSystemDateAndTime(const ONVIF_DATE_TIME_S* rec);              // C0
int KV_SetSystemFactoryDefault(const ONVIF_FACTORY_DEFAULT_S* rec);     // C0
int KV_UpgradeSystemFirmware();                                         // C0
int KV_GetSystemSupportInformation(ONVIF_SUPPORT_INFORMATION_S* rec);   // C1
int KV_SystemReboot();                                                  // C0
int KV_GetDPAddresses(ONVIF_DP_ADDRESSES_S* rec);                       // C1
int KV_SetDPAddresses(const ONVIF_DP_ADDRESSES_S* rec);                 // C0

// Scopes.
int KV_AddScopes(const ONVIF_SCOPE_S* rec);     // C0
int KV_RemoveScopes(const ONVIF_SCOPE_S* rec);  // C0
int KV_GetScopes(ONVIF_SCOPES_S* rec);          // C0
int KV_ScopesChanged();                         // C0

// ---- media --------------------------------------------------------------------

int KV_GetProfiles(ONVIF_PROFILES_S* rec);         // C2
int KV_CreateProfile(ONVIF_PROFILES_S* rec);       // C0
int KV_GetProfile(ONVIF_PROFILES_S* rec);          // C3
int KV_DeleteProfile(ONVIF_PROFILE_TOKEN_S* rec);  // C4
int KV_AddVideoSourceConfiguration(const ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec);        // C0
int KV_RemoveVideoSourceConfiguration(const ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec);     // C0
int KV_AddVideoEncoderConfiguration(const ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec);      // C0
int KV_RemoveVideoEncoderConfiguration(const ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec);   // C0
int KV_GetVideoEncoderConfiguration(ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec);            // C1
int KV_SetVideoEncoderConfiguration(const ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec);      // C0
int KV_AddAudioSourceConfiguration(const ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec);        // C0
int KV_RemoveAudioSourceConfiguration(const ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec);     // C0
int KV_AddAudioEncoderConfiguration(const ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec);      // C0
int KV_RemoveAudioEncoderConfiguration(const ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec);   // C0
int KV_AddPTZConfiguration(const ONVIF_PROFILE_PTZ_CONFIGURATION_S* rec);                 // C0
int KV_RemovePTZConfiguration(const ONVIF_PROFILE_PTZ_CONFIGURATION_S* rec);              // C0

// Receives the stream-URI record into rec and rewrites rec->Uri in place as
// scheme + received text: "UDP" gives "RTSP://", "HTTP" gives "http://",
// any other protocol (or none) "rtsp://".  The composition is done whether
// or not the daemon answered; a received text longer than 56 characters is
// cut so that the whole URI fits the 64-byte field.  C1.
int KV_GetStreamUri(const char* protocol, ONVIF_STREAM_URI_S* rec);

int KV_GetAudioSources(ONVIF_AUDIO_SOURCE_S* rec);                                        // C0
// Sent and received in the 212-byte frame of command 177: bytes 0 to 195 of
// rec go out (the rest of the frame zero) and come back; rec->ForcePersistence
// is neither sent nor changed.  C0.
int KV_GetAudioSourceConfiguration(ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec);
int KV_GetAudioSourceConfigurationOptions(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S* rec);  // C0
int KV_SetAudioSourceConfiguration(const ONVIF_AUDIO_SOURCE_CONFIGURATION_S* rec);          // C0
int KV_GetAudioEncoderConfiguration(ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec);              // C0
int KV_SetAudioEncoderConfiguration(const ONVIF_AUDIO_ENCODER_CONFIGURATION_S* rec);        // C0
int KV_GetAudioEncoderConfigurationOptions(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S* rec);  // C0

int KV_GetVideoSources(ONVIF_VIDEO_SOURCE_S* rec);                                           // C0
int KV_GetVideoSourceConfiguration(ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec);                 // C0
int KV_SetVideoSourceConfiguration(const ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec);           // C0
int KV_GetCompatibleVideoSourceConfigurations(ONVIF_VIDEO_SOURCE_CONFIGURATION_S* rec);      // C0
int KV_GetVideoSourceConfigurationOptions(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S* rec);  // C0
int KV_GetVideoEncoderConfigurations(ONVIF_VIDEO_ENCODER_CONFIGURATION_S* rec);              // C6

// ---- PTZ ----------------------------------------------------------------------

int KV_GetNodes(ONVIF_PTZ_NODE_S* rec, int selector);                      // C5
int KV_GetPTZConfiguration(ONVIF_PTZ_CONFIGURATION_S* rec, int selector);  // C5
int KV_GetPTZConfigurationOptions(ONVIF_PTZ_CONFIGURATION_OPTIONS_S* rec); // C0
int KV_SetPTZConfiguration(const ONVIF_PTZ_CONFIGURATION_S* rec);          // C0
int KV_AbsoluteMove(const ONVIF_PTZ_MOVE_S* rec);                          // C0
int KV_RelativeMove(const ONVIF_PTZ_MOVE_S* rec);                          // C0
int KV_ContinuousMove(const ONVIF_PTZ_CONTINUOUS_MOVE_S* rec);             // C0
int KV_PTZStop(const ONVIF_PTZ_STOP_S* rec);                               // C0
int KV_GetPTZStatus(ONVIF_PTZ_STATUS_S* rec);                              // C0
int KV_SetPreset(const ONVIF_PTZ_PRESET_S* rec);                           // C0
int KV_GetPresets(ONVIF_PTZ_PRESET_S* rec, int selector);                  // C5
int KV_GotoPreset(const ONVIF_PTZ_PRESET_S* rec);                          // C0
int KV_RemovePreset(const ONVIF_PTZ_PRESET_S* rec);                        // C0
int KV_GotoHomePosition(const ONVIF_PTZ_PRESET_S* rec);                    // C0
int KV_SetHomePosition(const ONVIF_PTZ_PRESET_S* rec);                     // C0
int KV_SendAuxiliaryCommand(const ONVIF_PTZ_AUXILIARY_S* rec);             // C0

// ---- imaging ------------------------------------------------------------------

int KV_GetImagingSettings(ONVIF_IMAGING_SETTINGS_S* rec);        // C0
int KV_SetImagingSettings(const ONVIF_IMAGING_SETTINGS_S* rec);  // C0
int KV_GetImagingOptions(ONVIF_IMAGING_OPTIONS_S* rec);          // C0
int KV_ImagingMove(ONVIF_IMAGING_MOVE_S* rec);                   // C0
int KV_GetMoveOptions(ONVIF_IMAGING_MOVE_OPTIONS_S* rec);        // C0
int KV_ImagingStop(const ONVIF_IMAGING_MOVE_OPTIONS_S* rec);     // C0
int KV_GetImagingStatus(ONVIF_IMAGING_STATUS_S* rec);            // C0

// ---- events -------------------------------------------------------------------

int KV_CreatePullPointSubscription(const ONVIF_EVENT_SUBSCRIPTION_S* rec);  // C0
int KV_PullMessages(ONVIF_EVENT_MESSAGES_S* rec);                           // C0
int KV_SetSynchronizationPoint();                                           // C0
int KV_GetEventProperties(ONVIF_EVENT_PROPERTIES_S* rec);                   // C0

// ---- commands that no operation sends -----------------------------------------

int KV_Command112(const ONVIF_OPAQUE_644_S* rec);  // C0
int KV_Command113(const ONVIF_OPAQUE_644_S* rec);  // C0
int KV_Command114(const ONVIF_OPAQUE_536_S* rec);  // C0
int KV_Command115(const ONVIF_OPAQUE_536_S* rec);  // C0
// Sends text as a 2056-byte text message.  -1 for no text or a text of 2048
// characters or more, before anything is sent; otherwise 0.
int KV_Command255(const char* text);

// ---- local calls, no exchange ---------------------------------------------------

// Writes the system-log fragment
// "<tt:SystemLog><tt:Binary></tt:Binary><tt:String>%s</tt:String></tt:SystemLog>"
// into out, %s being "Access" when logtype is exactly "Access" and "System"
// otherwise.  0; -1 (out empty, when it has room) when out cannot hold it.
int KV_GetSystemLog(const char* logtype, char* out, std::size_t capacity);
template <std::size_t N>
int KV_GetSystemLog(const char* logtype, char (&out)[N]) {
  return KV_GetSystemLog(logtype, out, N);
}

// Copy "Discoverable" with its terminating zero (13 bytes) into out.  0; -1
// (nothing written) when out has less than 13 bytes.
int KV_GetDiscoveryMode(char* out, std::size_t capacity);
int KV_GetRemoteDiscoveryMode(char* out, std::size_t capacity);
template <std::size_t N>
int KV_GetDiscoveryMode(char (&out)[N]) {
  return KV_GetDiscoveryMode(out, N);
}
template <std::size_t N>
int KV_GetRemoteDiscoveryMode(char (&out)[N]) {
  return KV_GetRemoteDiscoveryMode(out, N);
}

// Accept any mode and change nothing.  0.
int KV_SetDiscoveryMode(const char* mode);
int KV_SetRemoteDiscoveryMode(const char* mode);
