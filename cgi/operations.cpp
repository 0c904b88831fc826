// The operation table.  Its order is meaning: the dispatcher takes the first
// entry whose name occurs anywhere in the pair's value, so every name must
// stand before any shorter name that it contains.  Do not sort it.
#include "cgi/operations.h"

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
    {"GetUsers",                                  cgi::respondatonce},  // 45
    {"CreateUsers",                               cgi::respondatonce},  // 46
    {"DeleteUsers",                               cgi::respondatonce},  // 47
    {"SetUser",                                   cgi::respondatonce},  // 48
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
    {"GetSnapshotUri",                            cgi::respondatonce},  // 110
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
};

constexpr bool longerfirst(const Operation* ops, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (ops[j].name.find(ops[i].name) != std::string_view::npos) return false;
  return true;
}

static_assert(std::size(kTable) == kOperationCount, "the operation table has 142 entries");
static_assert(longerfirst(kTable, std::size(kTable)),
              "an operation name stands after a shorter name that it contains");

}  // namespace

const Operation* operations() { return kTable; }

const Operation* findoperation(std::string_view value) {
  for (const Operation& op : kTable)
    if (value.find(op.name) != std::string_view::npos) return &op;
  return nullptr;
}

}  // namespace cgi
