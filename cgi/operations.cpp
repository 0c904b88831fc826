// The operation table.  Its order is meaning: the dispatcher takes the first
// entry whose name occurs anywhere in the pair's value, so every name must
// stand before any shorter name that it contains.  Do not sort it.
#include "cgi/operations.h"

#include "cgi/dispatch.h"

#include <iterator>

#include "services/device/device.h"
#include "services/events/events.h"
#include "services/imaging/imaging.h"
#include "services/media/media.h"
#include "services/ptz/ptz.h"

namespace cgi {

namespace {

constexpr Operation kTable[] = {
    {"GetScopes",                                 device::GetScopes},  // 1
    {"SetScopes",                                 device::SetScopes},  // 2
    {"AddScopes",                                 device::AddScopes},  // 3
    {"RemoveScopes",                              device::RemoveScopes},  // 4
    {"GetWsdlUrl",                                device::GetWsdlUrl},  // 5
    {"GetCapabilities",                           device::GetCapabilities},  // 6
    {"GetHostname",                               device::GetHostname},  // 7
    {"SetHostname",                               device::SetHostname},  // 8
    {"GetDNS",                                    device::GetDNS},  // 9
    {"SetDNS",                                    device::SetDNS},  // 10
    {"GetNTP",                                    device::GetNTP},  // 11
    {"SetNTP",                                    device::SetNTP},  // 12
    {"GetDynamicDNS",                             device::GetDynamicDNS},  // 13
    {"SetDynamicDNS",                             device::SetDynamicDNS},  // 14
    {"GetNetworkInterfaces",                      device::GetNetworkInterfaces},  // 15
    {"SetNetworkInterfaces",                      device::SetNetworkInterfaces},  // 16
    {"GetNetworkProtocols",                       device::GetNetworkProtocols},  // 17
    {"SetNetworkProtocols",                       device::SetNetworkProtocols},  // 18
    {"GetNetworkDefaultGateway",                  device::GetNetworkDefaultGateway},  // 19
    {"SetNetworkDefaultGateway",                  device::SetNetworkDefaultGateway},  // 20
    {"GetZeroConfiguration",                      device::GetZeroConfiguration},  // 21
    {"SetZeroConfiguration",                      device::SetZeroConfiguration},  // 22
    {"GetIPAddressFilter",                        device::GetIPAddressFilter},  // 23
    {"SetIPAddressFilter",                        device::SetIPAddressFilter},  // 24
    {"AddIPAddressFilter",                        device::AddIPAddressFilter},  // 25
    {"RemoveIPAddressFilter",                     device::RemoveIPAddressFilter},  // 26
    {"GetDeviceInformation",                      device::GetDeviceInformation},  // 27
    {"GetSystemBackup",                           device::GetSystemBackup},  // 28
    {"RestoreSystem",                             device::RestoreSystem},  // 29
    {"GetSystemDateAndTime",                      device::GetSystemDateAndTime},  // 30
    {"SetSystemDateAndTime",                      device::SetSystemDateAndTime},  // 31
    {"SetSystemFactoryDefault",                   device::SetSystemFactoryDefault},  // 32
    {"UpgradeSystemFirmware",                     device::UpgradeSystemFirmware},  // 33
    {"GetSystemLog",                              device::GetSystemLog},  // 34
    {"GetSystemSupportInformation",               device::GetSystemSupportInformation},  // 35
    {"SystemReboot",                              device::SystemReboot},  // 36
    {"GetDiscoveryMode",                          device::GetDiscoveryMode},  // 37
    {"SetDiscoveryMode",                          device::SetDiscoveryMode},  // 38
    {"GetRemoteDiscoveryMode",                    device::GetRemoteDiscoveryMode},  // 39
    {"SetRemoteDiscoveryMode",                    device::SetRemoteDiscoveryMode},  // 40
    {"GetDPAddresses",                            device::GetDPAddresses},  // 41
    {"SetDPAddresses",                            device::SetDPAddresses},  // 42
    {"GetAccessPolicy",                           cgi::respondatonce},  // 43
    {"SetAccessPolicy",                           cgi::respondatonce},  // 44
    {"GetUsers",                                  device::GetUsers},  // 45
    {"CreateUsers",                               device::CreateUsers},  // 46
    {"DeleteUsers",                               device::DeleteUsers},  // 47
    {"SetUser",                                   device::SetUser},  // 48
    {"CreateCertificate",                         cgi::respondatonce},  // 49
    {"GetCertificatesStatus",                     cgi::respondatonce},  // 50
    {"SetCertificatesStatus",                     cgi::respondatonce},  // 51
    {"GetCertificates",                           cgi::respondatonce},  // 52
    {"GetPkcs10Request",                          cgi::respondatonce},  // 53
    {"GetClientCertificateMode",                  cgi::respondatonce},  // 54
    {"SetClientCertificateMode",                  cgi::respondatonce},  // 55
    {"LoadCertificates",                          cgi::respondatonce},  // 56
    {"DeleteCertificates",                        cgi::respondatonce},  // 57
    {"GetRelayOutputs",                           device::GetRelayOutputs},  // 58
    {"SetRelayOutputSettings",                    device::SetRelayOutputSettings},  // 59
    {"SetRelayOutputState",                       device::SetRelayOutputState},  // 60
    {"GetProfiles",                               media::GetProfiles},  // 61
    {"CreateProfile",                             media::CreateProfile},  // 62
    {"AddVideoSourceConfiguration",               media::AddVideoSourceConfiguration},  // 63
    {"AddVideoEncoderConfiguration",              media::AddVideoEncoderConfiguration},  // 64
    {"AddAudioSourceConfiguration",               media::AddAudioSourceConfiguration},  // 65
    {"AddAudioEncoderConfiguration",              media::AddAudioEncoderConfiguration},  // 66
    {"AddPTZConfiguration",                       media::AddPTZConfiguration},  // 67
    {"AddVideoAnalytics",                         cgi::failunspecific},  // 68
    {"AddMetadataConfiguration",                  cgi::failunspecific},  // 69
    {"RemoveVideoEncoderConfiguration",           media::RemoveVideoEncoderConfiguration},  // 70
    {"RemoveVideoSourceConfiguration",            media::RemoveVideoSourceConfiguration},  // 71
    {"RemoveAudioSourceConfiguration",            media::RemoveAudioSourceConfiguration},  // 72
    {"RemoveAudioEncoderConfiguration",           media::RemoveAudioEncoderConfiguration},  // 73
    {"RemovePTZConfiguration",                    media::RemovePTZConfiguration},  // 74
    {"RemoveVideoAnalyticsConfiguration",         media::RemoveVideoAnalyticsConfiguration},  // 75
    {"RemoveMetadataConfiguration",               media::RemoveMetadataConfiguration},  // 76
    {"GetProfile",                                media::GetProfile},  // 77
    {"DeleteProfile",                             media::DeleteProfile},  // 78
    {"GetVideoEncoderConfigurations",             media::GetVideoEncoderConfigurations},  // 79
    {"GetVideoEncoderConfigurationOptions",       cgi::noentry},  // routed
    {"GetVideoEncoderConfiguration",              media::GetVideoEncoderConfiguration},  // 80
    {"SetVideoEncoderConfiguration",              media::SetVideoEncoderConfiguration},  // 81
    {"GetVideoSources",                           media::GetVideoSources},  // 82
    {"GetVideoSourceConfigurations",              media::GetVideoSourceConfigurations},  // 83
    {"GetVideoSourceConfigurationOptions",        media::GetVideoSourceConfigurationOptions},  // 84
    {"GetVideoSourceConfiguration",               media::GetVideoSourceConfiguration},  // 85
    {"SetVideoSourceConfiguration",               media::SetVideoSourceConfiguration},  // 86
    {"GetCompatibleVideoSourceConfigurations",    media::GetCompatibleVideoSourceConfigurations},  // 87
    {"GetCompatibleVideoEncoderConfigurations",   media::GetCompatibleVideoEncoderConfigurations},  // 88
    {"GetAudioSources",                           media::GetAudioSources},  // 89
    {"GetAudioSourceConfigurations",              media::GetAudioSourceConfigurations},  // 90
    {"GetAudioSourceConfigurationOptions",        media::GetAudioSourceConfigurationOptions},  // 91
    {"GetAudioSourceConfiguration",               media::GetAudioSourceConfiguration},  // 92
    {"SetAudioSourceConfiguration",               media::SetAudioSourceConfiguration},  // 93
    {"GetCompatibleAudioSourceConfigurations",    media::GetCompatibleAudioSourceConfigurations},  // 94
    {"GetAudioEncoderConfigurations",             media::GetAudioEncoderConfigurations},  // 95
    {"GetAudioEncoderConfigurationOptions",       media::GetAudioEncoderConfigurationOptions},  // 96
    {"GetAudioEncoderConfiguration",              media::GetAudioEncoderConfiguration},  // 97
    {"SetAudioEncoderConfiguration",              media::SetAudioEncoderConfiguration},  // 98
    {"GetCompatibleAudioEncoderConfigurations",   media::GetCompatibleAudioEncoderConfigurations},  // 99
    {"GetVideoAnalyticsConfigurations",           cgi::respondatonce},  // 100
    {"GetVideoAnalyticsConfiguration",            cgi::respondatonce},  // 101
    {"GetCompatibleVideoAnalyticsConfigurations", cgi::respondatonce},  // 102
    {"SetVideoAnalyticsConfiguration",            cgi::respondatonce},  // 103
    {"GetMetadataConfigurations",                 cgi::respondatonce},  // 104
    {"GetMetadataConfigurationOptions",           cgi::respondatonce},  // 105
    {"GetMetadataConfiguration",                  cgi::respondatonce},  // 106
    {"GetCompatibleMetadataConfigurations",       cgi::respondatonce},  // 107
    {"SetMetadataConfiguration",                  cgi::respondatonce},  // 108
    {"GetStreamUri",                              media::GetStreamUri},  // 109
    {"GetSnapshotUri",                            media::GetSnapshotUri},  // 110
    {"StartMulticastStreaming",                   cgi::respondatonce},  // 111
    {"StopMulticastStreaming",                    cgi::respondatonce},  // 112
    {"SetSynchronizationPoint",                   cgi::respondatonce},  // 113
    {"GetNodes",                                  ptz::GetNodes},  // 114
    {"GetConfigurations",                         ptz::GetConfigurations},  // 115
    {"GetConfigurationOptions",                   ptz::GetConfigurationOptions},  // 116
    {"GetConfiguration",                          ptz::GetConfiguration},  // 117
    {"SetConfiguration",                          ptz::SetConfiguration},  // 118
    {"AbsoluteMove",                              ptz::AbsoluteMove},  // 119
    {"RelativeMove",                              ptz::RelativeMove},  // 120
    {"ContinuousMove",                            ptz::ContinuousMove},  // 121
    {"Stop",                                      ptz::Stop},  // 122
    {"GetStatus",                                 ptz::GetStatus},  // 123
    {"SetPreset",                                 ptz::SetPreset},  // 124
    {"GetPresets",                                ptz::GetPresets},  // 125
    {"GotoPreset",                                ptz::GotoPreset},  // 126
    {"RemovePreset",                              ptz::RemovePreset},  // 127
    {"GotoHomePosition",                          ptz::GotoHomePosition},  // 128
    {"SetHomePosition",                           ptz::SetHomePosition},  // 129
    {"SendAuxiliaryCommand",                      ptz::SendAuxiliaryCommand},  // 130
    {"CreatePullPointSubscription",               events::CreatePullPointSubscription},  // 131
    {"PullMessages",                              events::PullMessages},  // 132
    {"GetEventProperties",                        events::GetEventProperties},  // 133
    {"GetImagingSettings",                        imaging::GetImagingSettings},  // 134
    {"SetImagingSettings",                        imaging::SetImagingSettings},  // 135
    {"GetOptions",                                imaging::GetOptions},  // 136
    {"GetMoveOptions",                            imaging::GetMoveOptions},  // 137
    {"Move",                                      imaging::Move},  // 138
    {"GetServices",                               device::GetServices},  // 139
    {"GetServiceCapabilities",                    device::GetServiceCapabilities},  // 140
    {"Renew",                                     events::Renew},  // 141
    {"Unsubscribe",                               events::Unsubscribe},  // 142
    {"Subscribe",                                 events::Subscribe},  // 143
    // Operations of the second media service and the device I/O service
    // alone: the element's namespace routes them (cgi/routing.cpp).
    {"AddConfiguration",                          cgi::noentry},
    {"RemoveConfiguration",                       cgi::noentry},
    {"GetVideoEncoderInstances",                  cgi::noentry},
    {"GetRelayOutputOptions",                     cgi::noentry},
    {"GetVideoOutputs",                           cgi::noentry},
    {"GetAudioOutputs",                           cgi::noentry},
    {"GetDigitalInputs",                          cgi::noentry},
    {"GetSerialPorts",                            cgi::noentry},
};

constexpr bool longerfirst(const Operation* ops, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (ops[j].name.find(ops[i].name) != std::string_view::npos) return false;
  return true;
}

static_assert(std::size(kTable) == kOperationCount, "the operation table has 152 entries");
static_assert(longerfirst(kTable, std::size(kTable)),
              "an operation name stands after a shorter name that it contains");

// The access class of each operation, by name.  Device operations as ONVIF
// Core classes them; media, PTZ, imaging and event getters READ_MEDIA; their
// changes and moves ACTUATE.  A name missing here needs an Administrator.
constexpr OperationAccess kAccess[] = {
    // Device: needs no credentials.
    {"GetWsdlUrl", AccessClass::PRE_AUTH},
    {"GetServices", AccessClass::PRE_AUTH},
    {"GetServiceCapabilities", AccessClass::PRE_AUTH},
    {"GetCapabilities", AccessClass::PRE_AUTH},
    {"GetHostname", AccessClass::PRE_AUTH},
    {"GetSystemDateAndTime", AccessClass::PRE_AUTH},
    {"GetEndpointReference", AccessClass::PRE_AUTH},
    // Device: reading the system.
    {"GetScopes", AccessClass::READ_SYSTEM},
    {"GetDNS", AccessClass::READ_SYSTEM},
    {"GetNTP", AccessClass::READ_SYSTEM},
    {"GetDynamicDNS", AccessClass::READ_SYSTEM},
    {"GetNetworkInterfaces", AccessClass::READ_SYSTEM},
    {"GetNetworkProtocols", AccessClass::READ_SYSTEM},
    {"GetNetworkDefaultGateway", AccessClass::READ_SYSTEM},
    {"GetZeroConfiguration", AccessClass::READ_SYSTEM},
    {"GetIPAddressFilter", AccessClass::READ_SYSTEM},
    {"GetDeviceInformation", AccessClass::READ_SYSTEM},
    {"GetDiscoveryMode", AccessClass::READ_SYSTEM},
    {"GetSystemBackup", AccessClass::READ_SYSTEM_SECRET},
    {"GetSystemLog", AccessClass::READ_SYSTEM_SECRET},
    {"GetSystemSupportInformation", AccessClass::READ_SYSTEM_SECRET},
    {"GetAccessPolicy", AccessClass::READ_SYSTEM_SECRET},
    {"GetUsers", AccessClass::READ_SYSTEM_SECRET},
    // Device: changing the system.
    {"SetScopes", AccessClass::WRITE_SYSTEM},
    {"AddScopes", AccessClass::WRITE_SYSTEM},
    {"RemoveScopes", AccessClass::WRITE_SYSTEM},
    {"SetHostname", AccessClass::WRITE_SYSTEM},
    {"SetDNS", AccessClass::WRITE_SYSTEM},
    {"SetNTP", AccessClass::WRITE_SYSTEM},
    {"SetDynamicDNS", AccessClass::WRITE_SYSTEM},
    {"SetNetworkInterfaces", AccessClass::WRITE_SYSTEM},
    {"SetNetworkProtocols", AccessClass::WRITE_SYSTEM},
    {"SetNetworkDefaultGateway", AccessClass::WRITE_SYSTEM},
    {"SetZeroConfiguration", AccessClass::WRITE_SYSTEM},
    {"SetIPAddressFilter", AccessClass::WRITE_SYSTEM},
    {"AddIPAddressFilter", AccessClass::WRITE_SYSTEM},
    {"RemoveIPAddressFilter", AccessClass::WRITE_SYSTEM},
    {"SetSystemDateAndTime", AccessClass::WRITE_SYSTEM},
    {"SetDiscoveryMode", AccessClass::WRITE_SYSTEM},
    {"SetAccessPolicy", AccessClass::WRITE_SYSTEM},
    {"CreateUsers", AccessClass::WRITE_SYSTEM},
    {"DeleteUsers", AccessClass::WRITE_SYSTEM},
    {"SetUser", AccessClass::WRITE_SYSTEM},
    {"RestoreSystem", AccessClass::UNRECOVERABLE},
    {"SetSystemFactoryDefault", AccessClass::UNRECOVERABLE},
    {"SystemReboot", AccessClass::UNRECOVERABLE},
    // Device: relay outputs.
    {"GetRelayOutputs", AccessClass::READ_MEDIA},
    {"SetRelayOutputSettings", AccessClass::ACTUATE},
    {"SetRelayOutputState", AccessClass::ACTUATE},
    // Media.
    {"GetProfiles", AccessClass::READ_MEDIA},
    {"GetProfile", AccessClass::READ_MEDIA},
    {"GetVideoEncoderConfigurations", AccessClass::READ_MEDIA},
    {"GetVideoEncoderConfiguration", AccessClass::READ_MEDIA},
    {"GetVideoSources", AccessClass::READ_MEDIA},
    {"GetVideoSourceConfigurations", AccessClass::READ_MEDIA},
    {"GetVideoSourceConfigurationOptions", AccessClass::READ_MEDIA},
    {"GetVideoSourceConfiguration", AccessClass::READ_MEDIA},
    {"GetCompatibleVideoSourceConfigurations", AccessClass::READ_MEDIA},
    {"GetCompatibleVideoEncoderConfigurations", AccessClass::READ_MEDIA},
    {"GetAudioSources", AccessClass::READ_MEDIA},
    {"GetAudioSourceConfigurations", AccessClass::READ_MEDIA},
    {"GetAudioSourceConfigurationOptions", AccessClass::READ_MEDIA},
    {"GetAudioSourceConfiguration", AccessClass::READ_MEDIA},
    {"GetCompatibleAudioSourceConfigurations", AccessClass::READ_MEDIA},
    {"GetAudioEncoderConfigurations", AccessClass::READ_MEDIA},
    {"GetAudioEncoderConfigurationOptions", AccessClass::READ_MEDIA},
    {"GetAudioEncoderConfiguration", AccessClass::READ_MEDIA},
    {"GetCompatibleAudioEncoderConfigurations", AccessClass::READ_MEDIA},
    {"GetVideoAnalyticsConfigurations", AccessClass::READ_MEDIA},
    {"GetVideoAnalyticsConfiguration", AccessClass::READ_MEDIA},
    {"GetCompatibleVideoAnalyticsConfigurations", AccessClass::READ_MEDIA},
    {"GetMetadataConfigurations", AccessClass::READ_MEDIA},
    {"GetMetadataConfigurationOptions", AccessClass::READ_MEDIA},
    {"GetMetadataConfiguration", AccessClass::READ_MEDIA},
    {"GetCompatibleMetadataConfigurations", AccessClass::READ_MEDIA},
    {"GetStreamUri", AccessClass::READ_MEDIA},
    {"GetSnapshotUri", AccessClass::READ_MEDIA},
    {"CreateProfile", AccessClass::ACTUATE},
    {"AddVideoSourceConfiguration", AccessClass::ACTUATE},
    {"AddVideoEncoderConfiguration", AccessClass::ACTUATE},
    {"AddAudioSourceConfiguration", AccessClass::ACTUATE},
    {"AddAudioEncoderConfiguration", AccessClass::ACTUATE},
    {"AddPTZConfiguration", AccessClass::ACTUATE},
    {"AddVideoAnalytics", AccessClass::ACTUATE},
    {"AddMetadataConfiguration", AccessClass::ACTUATE},
    {"RemoveVideoEncoderConfiguration", AccessClass::ACTUATE},
    {"RemoveVideoSourceConfiguration", AccessClass::ACTUATE},
    {"RemoveAudioSourceConfiguration", AccessClass::ACTUATE},
    {"RemoveAudioEncoderConfiguration", AccessClass::ACTUATE},
    {"RemovePTZConfiguration", AccessClass::ACTUATE},
    {"RemoveVideoAnalyticsConfiguration", AccessClass::ACTUATE},
    {"RemoveMetadataConfiguration", AccessClass::ACTUATE},
    {"DeleteProfile", AccessClass::ACTUATE},
    {"SetVideoEncoderConfiguration", AccessClass::ACTUATE},
    {"SetVideoSourceConfiguration", AccessClass::ACTUATE},
    {"SetAudioSourceConfiguration", AccessClass::ACTUATE},
    {"SetAudioEncoderConfiguration", AccessClass::ACTUATE},
    {"SetVideoAnalyticsConfiguration", AccessClass::ACTUATE},
    {"SetMetadataConfiguration", AccessClass::ACTUATE},
    {"StartMulticastStreaming", AccessClass::ACTUATE},
    {"StopMulticastStreaming", AccessClass::ACTUATE},
    // The media and the event service share this name; the event
    // service's class.
    {"SetSynchronizationPoint", AccessClass::READ_MEDIA},
    // PTZ (Stop and GetStatus also name the imaging service's operations,
    // of the same classes).
    {"GetNodes", AccessClass::READ_MEDIA},
    {"GetConfigurations", AccessClass::READ_MEDIA},
    {"GetConfigurationOptions", AccessClass::READ_MEDIA},
    {"GetConfiguration", AccessClass::READ_MEDIA},
    {"GetStatus", AccessClass::READ_MEDIA},
    {"GetPresets", AccessClass::READ_MEDIA},
    {"SetConfiguration", AccessClass::ACTUATE},
    {"AbsoluteMove", AccessClass::ACTUATE},
    {"RelativeMove", AccessClass::ACTUATE},
    {"ContinuousMove", AccessClass::ACTUATE},
    {"Stop", AccessClass::ACTUATE},
    {"SetPreset", AccessClass::ACTUATE},
    {"GotoPreset", AccessClass::ACTUATE},
    {"RemovePreset", AccessClass::ACTUATE},
    {"GotoHomePosition", AccessClass::ACTUATE},
    {"SetHomePosition", AccessClass::ACTUATE},
    {"SendAuxiliaryCommand", AccessClass::ACTUATE},
    // Events.
    {"CreatePullPointSubscription", AccessClass::READ_MEDIA},
    {"PullMessages", AccessClass::READ_MEDIA},
    {"GetEventProperties", AccessClass::READ_MEDIA},
    {"Subscribe", AccessClass::READ_MEDIA},
    {"Renew", AccessClass::READ_MEDIA},
    {"Unsubscribe", AccessClass::READ_MEDIA},
    // Imaging.
    {"GetImagingSettings", AccessClass::READ_MEDIA},
    {"GetOptions", AccessClass::READ_MEDIA},
    {"GetMoveOptions", AccessClass::READ_MEDIA},
    {"SetImagingSettings", AccessClass::ACTUATE},
    {"Move", AccessClass::ACTUATE},
    // The second media service and the device I/O service.
    {"GetVideoEncoderConfigurationOptions", AccessClass::READ_MEDIA},
    {"GetVideoEncoderInstances", AccessClass::READ_MEDIA},
    {"AddConfiguration", AccessClass::ACTUATE},
    {"RemoveConfiguration", AccessClass::ACTUATE},
    {"GetRelayOutputOptions", AccessClass::READ_MEDIA},
    {"GetVideoOutputs", AccessClass::READ_MEDIA},
    {"GetAudioOutputs", AccessClass::READ_MEDIA},
    {"GetDigitalInputs", AccessClass::READ_MEDIA},
    {"GetSerialPorts", AccessClass::READ_MEDIA},
};

// The table's entries in name order, for the exact lookup; worked out by
// the compiler.
struct NameOrder {
  unsigned char at[kOperationCount];
};
static_assert(kOperationCount <= 256, "an entry's place fits a byte");

constexpr NameOrder nameorder() {
  NameOrder order{};
  for (std::size_t i = 0; i < kOperationCount; ++i) order.at[i] = static_cast<unsigned char>(i);
  for (std::size_t i = 1; i < kOperationCount; ++i)
    for (std::size_t j = i; j > 0 && kTable[order.at[j]].name < kTable[order.at[j - 1]].name; --j) {
      const unsigned char t = order.at[j];
      order.at[j] = order.at[j - 1];
      order.at[j - 1] = t;
    }
  return order;
}
constexpr NameOrder kByName = nameorder();

constexpr bool strictlyordered(const NameOrder& order) {
  for (std::size_t i = 1; i < kOperationCount; ++i)
    if (!(kTable[order.at[i - 1]].name < kTable[order.at[i]].name)) return false;
  return true;
}
static_assert(strictlyordered(kByName), "an operation name stands twice in the table");

constexpr bool uniquenames(const OperationAccess* rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (rows[i].name == rows[j].name) return false;
  return true;
}
static_assert(uniquenames(kAccess, std::size(kAccess)), "an operation is classed twice");

}  // namespace

const Operation* operations() { return kTable; }

const Operation* findoperation(std::string_view value) {
  for (const Operation& op : kTable)
    if (value.find(op.name) != std::string_view::npos) return &op;
  return nullptr;
}

const Operation* exactoperation(std::string_view name) {
  // Binary search over the table's entries in name order.
  std::size_t low = 0, high = kOperationCount;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const Operation& op = kTable[kByName.at[mid]];
    const int c = name.compare(op.name);
    if (c == 0) return &op;
    if (c < 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return nullptr;
}

const OperationAccess* accesstable(std::size_t* count) {
  *count = std::size(kAccess);
  return kAccess;
}

AccessClass accessclass(std::string_view name) {
  for (const OperationAccess& row : kAccess)
    if (row.name == name) return row.access;
  return AccessClass::UNRECOVERABLE;
}

bool allows(UserLevel level, AccessClass access) {
  switch (access) {
    case AccessClass::PRE_AUTH: return true;
    case AccessClass::READ_SYSTEM:
    case AccessClass::READ_MEDIA: return level >= UserLevel::User;
    case AccessClass::READ_SYSTEM_SENSITIVE:
    case AccessClass::ACTUATE: return level >= UserLevel::Operator;
    case AccessClass::READ_SYSTEM_SECRET:
    case AccessClass::WRITE_SYSTEM:
    case AccessClass::UNRECOVERABLE: return level == UserLevel::Administrator;
  }
  return false;
}

}  // namespace cgi
