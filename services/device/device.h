// Handlers of the device service, one per operation (see cgi/operations.cpp).
#pragma once

#include "cgi/request.h"

namespace device {

cgi::Outcome GetScopes(cgi::Request& r);
cgi::Outcome SetScopes(cgi::Request& r);
cgi::Outcome AddScopes(cgi::Request& r);
cgi::Outcome RemoveScopes(cgi::Request& r);
cgi::Outcome GetWsdlUrl(cgi::Request& r);
cgi::Outcome GetCapabilities(cgi::Request& r);
cgi::Outcome GetHostname(cgi::Request& r);
cgi::Outcome SetHostname(cgi::Request& r);
cgi::Outcome GetDNS(cgi::Request& r);
cgi::Outcome SetDNS(cgi::Request& r);
cgi::Outcome GetNTP(cgi::Request& r);
cgi::Outcome SetNTP(cgi::Request& r);
cgi::Outcome GetDynamicDNS(cgi::Request& r);
cgi::Outcome SetDynamicDNS(cgi::Request& r);
cgi::Outcome GetNetworkInterfaces(cgi::Request& r);
cgi::Outcome SetNetworkInterfaces(cgi::Request& r);
cgi::Outcome GetNetworkProtocols(cgi::Request& r);
cgi::Outcome SetNetworkProtocols(cgi::Request& r);
cgi::Outcome GetNetworkDefaultGateway(cgi::Request& r);
cgi::Outcome SetNetworkDefaultGateway(cgi::Request& r);
cgi::Outcome GetZeroConfiguration(cgi::Request& r);
cgi::Outcome SetZeroConfiguration(cgi::Request& r);
cgi::Outcome GetIPAddressFilter(cgi::Request& r);
cgi::Outcome SetIPAddressFilter(cgi::Request& r);
cgi::Outcome AddIPAddressFilter(cgi::Request& r);
cgi::Outcome RemoveIPAddressFilter(cgi::Request& r);
cgi::Outcome GetDeviceInformation(cgi::Request& r);
cgi::Outcome GetSystemBackup(cgi::Request& r);
cgi::Outcome RestoreSystem(cgi::Request& r);
cgi::Outcome GetSystemDateAndTime(cgi::Request& r);
cgi::Outcome SetSystemDateAndTime(cgi::Request& r);
cgi::Outcome SetSystemFactoryDefault(cgi::Request& r);
cgi::Outcome UpgradeSystemFirmware(cgi::Request& r);
cgi::Outcome GetSystemLog(cgi::Request& r);
cgi::Outcome GetSystemSupportInformation(cgi::Request& r);
cgi::Outcome SystemReboot(cgi::Request& r);
cgi::Outcome GetDiscoveryMode(cgi::Request& r);
cgi::Outcome SetDiscoveryMode(cgi::Request& r);
cgi::Outcome GetRemoteDiscoveryMode(cgi::Request& r);
cgi::Outcome SetRemoteDiscoveryMode(cgi::Request& r);
cgi::Outcome GetDPAddresses(cgi::Request& r);
cgi::Outcome SetDPAddresses(cgi::Request& r);
cgi::Outcome GetRelayOutputs(cgi::Request& r);
cgi::Outcome SetRelayOutputSettings(cgi::Request& r);
cgi::Outcome SetRelayOutputState(cgi::Request& r);
cgi::Outcome GetServices(cgi::Request& r);
// GetServiceCapabilities of each service (the operation element's namespace
// chooses one, see cgi/routing.cpp).
cgi::Outcome GetServiceCapabilities(cgi::Request& r);
cgi::Outcome GetMediaServiceCapabilities(cgi::Request& r);
cgi::Outcome GetPTZServiceCapabilities(cgi::Request& r);
cgi::Outcome GetImagingServiceCapabilities(cgi::Request& r);
cgi::Outcome GetEventServiceCapabilities(cgi::Request& r);

}  // namespace device
