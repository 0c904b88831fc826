// The daemon's command catalogue: one row per command, the only place where
// a command's code and payload sizes are written.  The KV_ calls (ipc/kv.h)
// take their code and sizes from these rows and check at compile time that
// their record types have the sizes given here.
//
// Directions:
//   get       no request payload; the reply is received into the caller's record
//   set       the caller's record is sent; any reply payload is ignored
//   exchange  the record is sent and the reply received back into it
//   signal    no payload either way
#pragma once

#include <cstddef>

#include "ipc/transport.h"

namespace kv {

// Describes each command as a compile-time constant and proves the whole set coherent before
// anything can be built with it. The KV_ calls take single rows by name, while findcommand reaches
// rows by number through the pointer table kCatalogue. The check in detail walks that same table
// inside a static_assert, so a bad size or a misplaced row stops the build. A new command
// therefore needs two edits, its row and its pointer at the right place in the table; a row
// without a pointer can be neither looked up nor checked. Nothing here changes at run time.
enum class Direction { get, set, exchange, signal };

// Rows fill this aggregate by position, so the field order is part of every row. The two sizes are
// both int and would swap without a type error: GetHostname written as 72, 0 is caught only
// because a get must have a request of 0.
struct Command {
  // Neither findcommand nor the consistency check reads the name, so a duplicate or misspelt one
  // still compiles.
  const char* name;  // the client call
  // Must be 0 or more and unique within kCatalogue; numbers may be skipped.
  int code;
  // Selects which size rule consistent() applies to the row.
  Direction direction;
  // Must stay strictly below ipc::kRequestLimit, whatever the direction.
  int request;   // request payload bytes
  // For a get the check demands only a positive number and sets no upper bound. An exchange is
  // bounded indirectly, because its response must equal its request.
  int response;  // response capacity in bytes
};

using D = Direction;

// Device management.
inline constexpr Command GetCapabilities{"KV_GetCapabilities", 18, D::get, 0, 820};
inline constexpr Command GetHostname{"KV_GetHostname", 20, D::get, 0, 72};
// Takes the same record type as GetHostname, so the 72 in both rows has to change together. The
// other get and set pairs of this group that share a record follow the same rule.
inline constexpr Command SetHostname{"KV_SetHostname", 21, D::set, 72, 0};
inline constexpr Command GetDNS{"KV_GetDNS", 22, D::get, 0, 456};
inline constexpr Command SetDNS{"KV_SetDNS", 23, D::set, 456, 0};
inline constexpr Command GetNTP{"KV_GetNTP", 24, D::get, 0, 520};
inline constexpr Command SetNTP{"KV_SetNTP", 25, D::set, 520, 0};
inline constexpr Command GetDynamicDNS{"KV_GetDynamicDNS", 26, D::get, 0, 192};
inline constexpr Command SetDynamicDNS{"KV_SetDynamicDNS", 27, D::set, 192, 0};
inline constexpr Command GetNetworkInterfaces{"KV_GetNetworkInterfaces", 28, D::get, 0, 904};
inline constexpr Command SetNetworkInterfaces{"KV_SetNetworkInterfaces", 29, D::set, 904, 0};
inline constexpr Command GetNetworkProtocols{"KV_GetNetworkProtocols", 30, D::get, 0, 72};
inline constexpr Command SetNetworkProtocols{"KV_SetNetworkProtocols", 31, D::set, 72, 0};
inline constexpr Command GetNetworkDefaultGateway{"KV_GetNetworkDefaultGateway", 32, D::get, 0, 128};
inline constexpr Command SetNetworkDefaultGateway{"KV_SetNetworkDefaultGateway", 33, D::set, 128, 0};
inline constexpr Command GetZeroConfiguration{"KV_GetZeroConfiguration", 34, D::get, 0, 132};
inline constexpr Command SetZeroConfiguration{"KV_SetZeroConfiguration", 35, D::set, 132, 0};
inline constexpr Command GetIPAddressFilter{"KV_GetIPAddressFilter", 36, D::get, 0, 200};
inline constexpr Command SetIPAddressFilter{"KV_SetIPAddressFilter", 37, D::set, 200, 0};
inline constexpr Command AddIPAddressFilter{"KV_AddIPAddressFilter", 38, D::set, 200, 0};
// Four commands, 36 to 39, carry the one filter record; a change to its 200 bytes touches all four
// rows.
inline constexpr Command RemoveIPAddressFilter{"KV_RemoveIPAddressFilter", 39, D::set, 200, 0};
inline constexpr Command GetDeviceInformation{"KV_GetDeviceInformation", 40, D::get, 0, 320};
inline constexpr Command GetSystemBackup{"KV_GetSystemBackup", 41, D::get, 0, 128};
inline constexpr Command RestoreSystem{"KV_RestoreSystem", 42, D::set, 128, 0};
// Code 43 has no row. The order check accepts the gap since 44 is above 42, and findcommand(43)
// gives nullptr.
inline constexpr Command GetSystemDateAndTime{"KV_GetSystemDateAndTime", 44, D::get, 0, 156};
inline constexpr Command SetSystemDateAndTime{"KV_SetSystemDateAndTime", 45, D::set, 156, 0};
inline constexpr Command SetSystemFactoryDefault{"KV_SetSystemFactoryDefault", 46, D::set, 8, 0};
inline constexpr Command UpgradeSystemFirmware{"KV_UpgradeSystemFirmware", 47, D::signal, 0, 0};
inline constexpr Command GetSystemSupportInformation{"KV_GetSystemSupportInformation", 49, D::get, 0, 512};
inline constexpr Command SystemReboot{"KV_SystemReboot", 50, D::signal, 0, 0};
inline constexpr Command GetDPAddresses{"KV_GetDPAddresses", 56, D::get, 0, 256};
inline constexpr Command SetDPAddresses{"KV_SetDPAddresses", 57, D::set, 256, 0};

// Media profiles and configurations.
inline constexpr Command GetProfiles{"KV_GetProfiles", 96, D::exchange, 2572, 2572};
// 2572 is the largest request in the table, so the build needs ipc::kRequestLimit to be at least
// 2573.
inline constexpr Command CreateProfile{"KV_CreateProfile", 97, D::exchange, 2572, 2572};
inline constexpr Command GetProfile{"KV_GetProfile", 98, D::exchange, 2572, 2572};
// An exchange rather than a set because KV_DeleteProfile judges the record that comes back: an
// emptied first byte means success. With no answer the token that was sent is still there, and the
// call returns -1.
inline constexpr Command DeleteProfile{"KV_DeleteProfile", 99, D::exchange, 128, 128};
inline constexpr Command AddVideoSourceConfiguration{"KV_AddVideoSourceConfiguration", 100, D::set, 212, 0};
inline constexpr Command RemoveVideoSourceConfiguration{"KV_RemoveVideoSourceConfiguration", 101, D::set, 212, 0};
inline constexpr Command AddVideoEncoderConfiguration{"KV_AddVideoEncoderConfiguration", 102, D::set, 684, 0};
inline constexpr Command RemoveVideoEncoderConfiguration{"KV_RemoveVideoEncoderConfiguration", 103, D::set, 684, 0};
inline constexpr Command GetVideoEncoderConfiguration{"KV_GetVideoEncoderConfiguration", 104, D::get, 0, 684};
inline constexpr Command SetVideoEncoderConfiguration{"KV_SetVideoEncoderConfiguration", 105, D::set, 684, 0};
inline constexpr Command AddAudioSourceConfiguration{"KV_AddAudioSourceConfiguration", 106, D::set, 200, 0};
inline constexpr Command RemoveAudioSourceConfiguration{"KV_RemoveAudioSourceConfiguration", 107, D::set, 200, 0};
inline constexpr Command AddAudioEncoderConfiguration{"KV_AddAudioEncoderConfiguration", 108, D::set, 536, 0};
inline constexpr Command RemoveAudioEncoderConfiguration{"KV_RemoveAudioEncoderConfiguration", 109, D::set, 536, 0};
// This 808-byte record is the profile's own PTZ type, distinct from the 1452-byte one of commands
// 145 and 147; the two sizes are not meant to agree.
inline constexpr Command AddPTZConfiguration{"KV_AddPTZConfiguration", 110, D::set, 808, 0};
inline constexpr Command RemovePTZConfiguration{"KV_RemovePTZConfiguration", 111, D::set, 808, 0};
// Defined by the daemon, sent by no operation.
inline constexpr Command Command112{"KV_Command112", 112, D::set, 644, 0};
inline constexpr Command Command113{"KV_Command113", 113, D::set, 644, 0};
inline constexpr Command Command114{"KV_Command114", 114, D::set, 536, 0};
inline constexpr Command Command115{"KV_Command115", 115, D::set, 536, 0};
inline constexpr Command GetStreamUri{"KV_GetStreamUri", 116, D::get, 0, 132};

// Scopes.
inline constexpr Command AddScopes{"KV_AddScopes", 128, D::set, 68, 0};
inline constexpr Command RemoveScopes{"KV_RemoveScopes", 129, D::set, 68, 0};
inline constexpr Command GetScopes{"KV_GetScopes", 130, D::get, 0, 548};
inline constexpr Command ScopesChanged{"KV_ScopesChanged", 133, D::signal, 0, 0};

// PTZ.
inline constexpr Command GetNodes{"KV_GetNodes", 144, D::exchange, 1400, 1400};
// KV_GetPTZConfiguration is called in a loop and returns the continuation word of the returned
// record, so the reply must arrive in full for the list to go on.
inline constexpr Command GetPTZConfiguration{"KV_GetPTZConfiguration", 145, D::exchange, 1452, 1452};
inline constexpr Command GetPTZConfigurationOptions{"KV_GetPTZConfigurationOptions", 146, D::get, 0, 1240};
inline constexpr Command SetPTZConfiguration{"KV_SetPTZConfiguration", 147, D::set, 1452, 0};
inline constexpr Command AbsoluteMove{"KV_AbsoluteMove", 148, D::set, 600, 0};
inline constexpr Command RelativeMove{"KV_RelativeMove", 149, D::set, 600, 0};
inline constexpr Command ContinuousMove{"KV_ContinuousMove", 150, D::set, 396, 0};
inline constexpr Command PTZStop{"KV_PTZStop", 151, D::set, 72, 0};
inline constexpr Command GetPTZStatus{"KV_GetPTZStatus", 152, D::get, 0, 588};
inline constexpr Command SetPreset{"KV_SetPreset", 153, D::set, 928, 0};
// The only exchange among the commands that share the 928-byte preset record. The others just send
// it, while this one lists presets and needs the record back for its continuation word.
inline constexpr Command GetPresets{"KV_GetPresets", 154, D::exchange, 928, 928};
inline constexpr Command GotoPreset{"KV_GotoPreset", 155, D::set, 928, 0};
inline constexpr Command RemovePreset{"KV_RemovePreset", 156, D::set, 928, 0};
inline constexpr Command GotoHomePosition{"KV_GotoHomePosition", 157, D::set, 928, 0};
inline constexpr Command SetHomePosition{"KV_SetHomePosition", 158, D::set, 928, 0};
inline constexpr Command SendAuxiliaryCommand{"KV_SendAuxiliaryCommand", 159, D::set, 192, 0};

// Events.
inline constexpr Command CreatePullPointSubscription{"KV_CreatePullPointSubscription", 168, D::set, 260, 0};
inline constexpr Command PullMessages{"KV_PullMessages", 169, D::get, 0, 832};
inline constexpr Command SetSynchronizationPoint{"KV_SetSynchronizationPoint", 170, D::signal, 0, 0};
// The largest reply in the table; a buffer meant to hold the reply of any command needs at least
// 4160 bytes.
inline constexpr Command GetEventProperties{"KV_GetEventProperties", 171, D::get, 0, 4160};

// Audio.  Command 177 carries the 200-byte audio source configuration in a
// 212-byte frame.
inline constexpr Command GetAudioSources{"KV_GetAudioSources", 176, D::exchange, 68, 68};
// The size here is that of the frame, not of the caller's record, so it cannot be checked against
// the record type directly. The set in command 179 sends the plain 200 bytes.
inline constexpr Command GetAudioSourceConfiguration{"KV_GetAudioSourceConfiguration", 177, D::exchange, 212, 212};
inline constexpr Command GetAudioSourceConfigurationOptions{"KV_GetAudioSourceConfigurationOptions", 178, D::exchange, 192, 192};
inline constexpr Command SetAudioSourceConfiguration{"KV_SetAudioSourceConfiguration", 179, D::set, 200, 0};
inline constexpr Command GetAudioEncoderConfiguration{"KV_GetAudioEncoderConfiguration", 180, D::exchange, 536, 536};
inline constexpr Command SetAudioEncoderConfiguration{"KV_SetAudioEncoderConfiguration", 181, D::set, 536, 0};
inline constexpr Command GetAudioEncoderConfigurationOptions{"KV_GetAudioEncoderConfigurationOptions", 182, D::exchange, 200, 200};

// Imaging.
inline constexpr Command GetImagingSettings{"KV_GetImagingSettings", 192, D::exchange, 604, 604};
inline constexpr Command SetImagingSettings{"KV_SetImagingSettings", 193, D::set, 604, 0};
inline constexpr Command GetImagingOptions{"KV_GetImagingOptions", 194, D::exchange, 672, 672};
inline constexpr Command ImagingMove{"KV_ImagingMove", 195, D::exchange, 84, 84};
inline constexpr Command GetMoveOptions{"KV_GetMoveOptions", 196, D::exchange, 104, 104};
// Sends the record type of GetMoveOptions, hence 104 bytes and not the 84 of ImagingMove.
inline constexpr Command ImagingStop{"KV_ImagingStop", 197, D::set, 104, 0};
inline constexpr Command GetImagingStatus{"KV_GetImagingStatus", 198, D::exchange, 196, 196};

// Video sources and their configurations.
inline constexpr Command GetVideoSources{"KV_GetVideoSources", 199, D::exchange, 680, 680};
inline constexpr Command GetVideoSourceConfiguration{"KV_GetVideoSourceConfiguration", 200, D::exchange, 212, 212};
inline constexpr Command SetVideoSourceConfiguration{"KV_SetVideoSourceConfiguration", 201, D::set, 212, 0};
inline constexpr Command GetCompatibleVideoSourceConfigurations{"KV_GetCompatibleVideoSourceConfigurations", 202, D::exchange, 212, 212};
inline constexpr Command GetVideoSourceConfigurationOptions{"KV_GetVideoSourceConfigurationOptions", 203, D::exchange, 224, 224};
// KV_GetVideoEncoderConfigurations passes on the ipcrequest result, unlike the other video source
// calls of this group, which return 0 even when no reply came.
inline constexpr Command GetVideoEncoderConfigurations{"KV_GetVideoEncoderConfigurations", 204, D::exchange, 684, 684};

// A text message: 32-bit total size at 0, 32-bit text length at 4, the text
// from 8, zero-filled to the end.  Sent by no operation.
inline constexpr Command Command255{"KV_Command255", 255, D::set, 2056, 0};

// Every row above, in code order; for the daemon stand-in and the tests.
inline constexpr const Command* kCatalogue[] = {
    &GetCapabilities, &GetHostname, &SetHostname, &GetDNS, &SetDNS, &GetNTP, &SetNTP,
    &GetDynamicDNS, &SetDynamicDNS, &GetNetworkInterfaces, &SetNetworkInterfaces,
    &GetNetworkProtocols, &SetNetworkProtocols, &GetNetworkDefaultGateway,
    &SetNetworkDefaultGateway, &GetZeroConfiguration, &SetZeroConfiguration,
    &GetIPAddressFilter, &SetIPAddressFilter, &AddIPAddressFilter, &RemoveIPAddressFilter,
    &GetDeviceInformation, &GetSystemBackup, &RestoreSystem, &GetSystemDateAndTime,
    &SetSystemDateAndTime, &SetSystemFactoryDefault, &UpgradeSystemFirmware,
    &GetSystemSupportInformation, &SystemReboot, &GetDPAddresses, &SetDPAddresses,
    &GetProfiles, &CreateProfile, &GetProfile, &DeleteProfile, &AddVideoSourceConfiguration,
    &RemoveVideoSourceConfiguration, &AddVideoEncoderConfiguration,
    &RemoveVideoEncoderConfiguration, &GetVideoEncoderConfiguration,
    &SetVideoEncoderConfiguration, &AddAudioSourceConfiguration,
    &RemoveAudioSourceConfiguration, &AddAudioEncoderConfiguration,
    &RemoveAudioEncoderConfiguration, &AddPTZConfiguration, &RemovePTZConfiguration,
    &Command112, &Command113, &Command114, &Command115, &GetStreamUri, &AddScopes,
    &RemoveScopes, &GetScopes, &ScopesChanged, &GetNodes, &GetPTZConfiguration,
    &GetPTZConfigurationOptions, &SetPTZConfiguration, &AbsoluteMove, &RelativeMove,
    &ContinuousMove, &PTZStop, &GetPTZStatus, &SetPreset, &GetPresets, &GotoPreset,
    &RemovePreset, &GotoHomePosition, &SetHomePosition, &SendAuxiliaryCommand,
    &CreatePullPointSubscription, &PullMessages, &SetSynchronizationPoint,
    &GetEventProperties, &GetAudioSources, &GetAudioSourceConfiguration,
    &GetAudioSourceConfigurationOptions, &SetAudioSourceConfiguration,
    &GetAudioEncoderConfiguration, &SetAudioEncoderConfiguration,
    &GetAudioEncoderConfigurationOptions, &GetImagingSettings, &SetImagingSettings,
    &GetImagingOptions, &ImagingMove, &GetMoveOptions, &ImagingStop, &GetImagingStatus,
    &GetVideoSources, &GetVideoSourceConfiguration, &SetVideoSourceConfiguration,
    &GetCompatibleVideoSourceConfigurations, &GetVideoSourceConfigurationOptions,
    &GetVideoEncoderConfigurations, &Command255,
};

// Follows the table by itself when a pointer is added, as it divides the bytes of the array by
// those of one pointer.
inline constexpr std::size_t kCatalogueSize = sizeof kCatalogue / sizeof kCatalogue[0];

// The row of a command code, or nullptr.
constexpr const Command* findcommand(int code) {
  // A linear scan; the first match is the only one, because the build check rules out duplicate
  // codes.
  for (const Command* c : kCatalogue)
    if (c->code == code) return c;
  // Reached for negative codes and for gaps such as 48, so callers with a code from outside must
  // test the result.
  return nullptr;
}

namespace detail {
// Stops at the first row that breaks a rule. It has to remain usable in a constant expression,
// since the static_assert below evaluates it.
constexpr bool consistent() {
  // Starting at -1 lets a first code of 0 pass and rejects a negative one.
  int previous = -1;
  for (const Command* c : kCatalogue) {
    // After 42, a 44 passes; another 42 or a 41 fails.
    if (c->code <= previous) return false;  // in code order, each code once
    previous = c->code;
    // There is no default case: a new Direction without a case here would get no size check beyond
    // the request limit.
    switch (c->direction) {
      case Direction::get:
        if (c->request != 0 || c->response <= 0) return false;
        break;
      case Direction::set:
        if (c->request <= 0 || c->response != 0) return false;
        break;
      case Direction::exchange:
        // Equal sizes are required because the reply is received into the record that was sent;
        // 2572 out and 2572 back passes, 212 out and 200 back fails.
        if (c->request <= 0 || c->request != c->response) return false;
        break;
      case Direction::signal:
        if (c->request != 0 || c->response != 0) return false;
        break;
    }
    // Placed after the switch so that it covers every direction. The comparison is strict: a
    // request exactly as long as the limit fails too.
    if (c->request >= ipc::kRequestLimit) return false;  // the transport refuses longer requests
  }
  return true;
}
}  // namespace detail
// The message is the same for every failure and names no row, so look first at the row or pointer
// changed last.
static_assert(detail::consistent(), "catalogue rows out of order or with sizes that contradict their direction");

}  // namespace kv
