// Device management and scope calls.
#include "ipc/kv.h"
#include "ipc/kvcall.h"

using kv::c0;
using kv::c1;

int KV_GetCapabilities(ONVIF_CAPABILITIES_S* rec) { return c1(kv::get<kv::GetCapabilities>(rec)); }
int KV_GetHostname(ONVIF_HOSTNAME_S* rec) { return c1(kv::get<kv::GetHostname>(rec)); }
int KV_SetHostname(const ONVIF_HOSTNAME_S* rec) { return c0(kv::set<kv::SetHostname>(rec)); }
int KV_GetDNS(ONVIF_DNS_S* rec) { return c1(kv::get<kv::GetDNS>(rec)); }
int KV_SetDNS(const ONVIF_DNS_S* rec) { return c0(kv::set<kv::SetDNS>(rec)); }
int KV_GetNTP(ONVIF_NTP_S* rec) { return c1(kv::get<kv::GetNTP>(rec)); }
int KV_SetNTP(const ONVIF_NTP_S* rec) { return c0(kv::set<kv::SetNTP>(rec)); }
int KV_GetDynamicDNS(ONVIF_DYNAMICDNS_S* rec) { return c1(kv::get<kv::GetDynamicDNS>(rec)); }
int KV_SetDynamicDNS(const ONVIF_DYNAMICDNS_S* rec) { return c0(kv::set<kv::SetDynamicDNS>(rec)); }

int KV_GetNetworkInterfaces(ONVIF_NETWORK_INTERFACE_S* rec) {
  return c1(kv::get<kv::GetNetworkInterfaces>(rec));
}
int KV_SetNetworkInterfaces(const ONVIF_NETWORK_INTERFACE_S* rec) {
  return c0(kv::set<kv::SetNetworkInterfaces>(rec));
}
int KV_GetNetworkProtocols(ONVIF_NETWORK_PROTOCOL_S* rec) { return c1(kv::get<kv::GetNetworkProtocols>(rec)); }
int KV_SetNetworkProtocols(const ONVIF_NETWORK_PROTOCOL_S* rec) {
  return c0(kv::set<kv::SetNetworkProtocols>(rec));
}
int KV_GetNetworkDefaultGateway(ONVIF_NETWORK_GATEWAY_S* rec) {
  return c1(kv::get<kv::GetNetworkDefaultGateway>(rec));
}
int KV_SetNetworkDefaultGateway(const ONVIF_NETWORK_GATEWAY_S* rec) {
  return c0(kv::set<kv::SetNetworkDefaultGateway>(rec));
}
int KV_GetZeroConfiguration(ONVIF_ZERO_CONFIGURATION_S* rec) {
  return c1(kv::get<kv::GetZeroConfiguration>(rec));
}
int KV_SetZeroConfiguration(const ONVIF_ZERO_CONFIGURATION_S* rec) {
  return c0(kv::set<kv::SetZeroConfiguration>(rec));
}
int KV_GetIPAddressFilter(ONVIF_IPADDRESS_FILTER_S* rec) { return c1(kv::get<kv::GetIPAddressFilter>(rec)); }
int KV_SetIPAddressFilter(const ONVIF_IPADDRESS_FILTER_S* rec) {
  return c0(kv::set<kv::SetIPAddressFilter>(rec));
}
int KV_AddIPAddressFilter(const ONVIF_IPADDRESS_FILTER_S* rec) {
  return c0(kv::set<kv::AddIPAddressFilter>(rec));
}
int KV_RemoveIPAddressFilter(const ONVIF_IPADDRESS_FILTER_S* rec) {
  return c0(kv::set<kv::RemoveIPAddressFilter>(rec));
}

int KV_GetDeviceInformation(ONVIF_DEVICE_INFORMATION_S* rec) {
  return c1(kv::get<kv::GetDeviceInformation>(rec));
}
int KV_GetSystemBackup(ONVIF_SYSTEM_BACKUP_S* rec) { return c1(kv::get<kv::GetSystemBackup>(rec)); }
int KV_RestoreSystem(const ONVIF_SYSTEM_BACKUP_S* rec) { return c0(kv::set<kv::RestoreSystem>(rec)); }
int KV_GetSystemDateAndTime(ONVIF_DATE_TIME_S* rec) { return c1(kv::get<kv::GetSystemDateAndTime>(rec)); }
int KV_SetSystemDateAndTime(const ONVIF_DATE_TIME_S* rec) {
  return c0(kv::set<kv::SetSystemDateAndTime>(rec));
}
int KV_SetSystemFactoryDefault(const ONVIF_FACTORY_DEFAULT_S* rec) {
  return c0(kv::set<kv::SetSystemFactoryDefault>(rec));
}
int KV_UpgradeSystemFirmware() { return c0(kv::signal<kv::UpgradeSystemFirmware>()); }
int KV_GetSystemSupportInformation(ONVIF_SUPPORT_INFORMATION_S* rec) {
  return c1(kv::get<kv::GetSystemSupportInformation>(rec));
}
int KV_SystemReboot() { return c0(kv::signal<kv::SystemReboot>()); }
int KV_GetDPAddresses(ONVIF_DP_ADDRESSES_S* rec) { return c1(kv::get<kv::GetDPAddresses>(rec)); }
int KV_SetDPAddresses(const ONVIF_DP_ADDRESSES_S* rec) { return c0(kv::set<kv::SetDPAddresses>(rec)); }

int KV_AddScopes(const ONVIF_SCOPE_S* rec) { return c0(kv::set<kv::AddScopes>(rec)); }
int KV_RemoveScopes(const ONVIF_SCOPE_S* rec) { return c0(kv::set<kv::RemoveScopes>(rec)); }
int KV_GetScopes(ONVIF_SCOPES_S* rec) { return c0(kv::get<kv::GetScopes>(rec)); }
int KV_ScopesChanged() { return c0(kv::signal<kv::ScopesChanged>()); }
