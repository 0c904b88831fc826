// Operations of this service whose handlers are not built yet: they answer
// like the operations without a handler (the default fault).
#include "services/device/device.h"

namespace device {

cgi::Outcome GetWsdlUrl(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetCapabilities(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetHostname(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetHostname(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetDNS(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetDNS(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetNTP(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetNTP(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetDynamicDNS(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetDynamicDNS(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetNetworkInterfaces(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetNetworkInterfaces(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetNetworkProtocols(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetNetworkProtocols(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetNetworkDefaultGateway(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetNetworkDefaultGateway(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetZeroConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetZeroConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetIPAddressFilter(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetIPAddressFilter(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AddIPAddressFilter(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveIPAddressFilter(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetDeviceInformation(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetSystemBackup(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RestoreSystem(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetSystemDateAndTime(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetSystemDateAndTime(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetSystemFactoryDefault(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome UpgradeSystemFirmware(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetSystemLog(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetSystemSupportInformation(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SystemReboot(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetRelayOutputs(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetRelayOutputSettings(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetRelayOutputState(cgi::Request&) { return cgi::Outcome::respond; }

}  // namespace device
