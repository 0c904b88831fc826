// Records of the device management service.
//
// Each record is the little-endian memory image of one daemon message body;
// clear it before use (`ONVIF_DNS_S dns{};`).  A text field of width w holds
// at most w - 1 characters.  Records are packed: read and assign int32
// members by value, never through a pointer or reference.  The comment
// above each record names the daemon commands that carry it.  More in
// records/layout.h.
#pragma once

#include "records/layout.h"

#pragma pack(push, 1)

// One scope.  Sent by 128 AddScopes and 129 RemoveScopes.
struct ONVIF_SCOPE_S {
  std::int32_t ScopeDef;  // 0: "Fixed"; otherwise "Configurable"
  char ScopeItem[64];     // scope URI
};
RECORD_SIZE(ONVIF_SCOPE_S, 68);
RECORD_AT(ONVIF_SCOPE_S, ScopeDef, 0);
RECORD_AT(ONVIF_SCOPE_S, ScopeItem, 4);

// The scope table.  Received by 130 GetScopes.  An entry with an empty
// ScopeItem stands for no scope.
struct ONVIF_SCOPES_S {
  ONVIF_SCOPE_S entries[8];
  std::uint8_t reserved544[4];
};
RECORD_SIZE(ONVIF_SCOPES_S, 548);
RECORD_AT(ONVIF_SCOPES_S, entries, 0);
RECORD_AT(ONVIF_SCOPES_S, reserved544, 544);
static_assert(sizeof(ONVIF_SCOPES_S::entries) == 8 * 68);

// Received by 18 GetCapabilities.  The XAddr fields hold the host part of
// each service address; the u8 fields are flags, 0 or 1.
struct ONVIF_CAPABILITIES_S {
  struct {
    char XAddr[128];
    std::uint8_t RuleSupport;
    std::uint8_t AnalyticsModuleSupport;
  } Analytics;
  std::uint8_t reserved130[2];
  struct {
    char XAddr[128];
  } Device;
  struct {
    std::uint8_t IPFilter;
    std::uint8_t ZeroConfiguration;
    std::uint8_t IPVersion6;
    std::uint8_t DynDNS;
  } Network;
  struct {
    std::uint8_t DiscoveryResolve;
    std::uint8_t DiscoveryBye;
    std::uint8_t RemoteDiscovery;
    std::uint8_t SystemBackup;
    std::uint8_t SystemLogging;
    std::uint8_t FirmwareUpgrade;
    std::uint8_t reserved270[2];
    struct {
      std::int32_t Major;
      std::int32_t Minor;
    } SupportedVersions;
  } System;
  struct {
    std::int32_t InputConnectors;
    std::int32_t RelayOutputs;
  } IO;
  struct {
    std::uint8_t TLS1_1;     // TLS1.1
    std::uint8_t TLS1_2;     // TLS1.2
    std::uint8_t OnboardKeyGeneration;
    std::uint8_t AccessPolicyConfig;
    std::uint8_t X509Token;  // X.509Token
    std::uint8_t SAMLToken;
    std::uint8_t KerberosToken;
    std::uint8_t RELToken;
  } Security;
  struct {
    char XAddr[128];
    std::uint8_t WSSubscriptionPolicySupport;
    std::uint8_t WSPullPointSupport;
    std::uint8_t WSPausableSubscriptionManagerInterfaceSupport;
  } Events;
  std::uint8_t reserved427[1];
  struct {
    char XAddr[128];
  } Imaging;
  struct {
    char XAddr[128];
    std::uint8_t RTPMulticast;
    std::uint8_t RTP_TCP;
    std::uint8_t RTP_RTSP_TCP;
  } Media;
  std::uint8_t reserved687[133];
};
RECORD_SIZE(ONVIF_CAPABILITIES_S, 820);
RECORD_AT(ONVIF_CAPABILITIES_S, Analytics.XAddr, 0);
RECORD_AT(ONVIF_CAPABILITIES_S, Analytics.RuleSupport, 128);
RECORD_AT(ONVIF_CAPABILITIES_S, Analytics.AnalyticsModuleSupport, 129);
RECORD_AT(ONVIF_CAPABILITIES_S, reserved130, 130);
RECORD_AT(ONVIF_CAPABILITIES_S, Device.XAddr, 132);
RECORD_AT(ONVIF_CAPABILITIES_S, Network.IPFilter, 260);
RECORD_AT(ONVIF_CAPABILITIES_S, Network.ZeroConfiguration, 261);
RECORD_AT(ONVIF_CAPABILITIES_S, Network.IPVersion6, 262);
RECORD_AT(ONVIF_CAPABILITIES_S, Network.DynDNS, 263);
RECORD_AT(ONVIF_CAPABILITIES_S, System.DiscoveryResolve, 264);
RECORD_AT(ONVIF_CAPABILITIES_S, System.DiscoveryBye, 265);
RECORD_AT(ONVIF_CAPABILITIES_S, System.RemoteDiscovery, 266);
RECORD_AT(ONVIF_CAPABILITIES_S, System.SystemBackup, 267);
RECORD_AT(ONVIF_CAPABILITIES_S, System.SystemLogging, 268);
RECORD_AT(ONVIF_CAPABILITIES_S, System.FirmwareUpgrade, 269);
RECORD_AT(ONVIF_CAPABILITIES_S, System.reserved270, 270);
RECORD_AT(ONVIF_CAPABILITIES_S, System.SupportedVersions.Major, 272);
RECORD_AT(ONVIF_CAPABILITIES_S, System.SupportedVersions.Minor, 276);
RECORD_AT(ONVIF_CAPABILITIES_S, IO.InputConnectors, 280);
RECORD_AT(ONVIF_CAPABILITIES_S, IO.RelayOutputs, 284);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.TLS1_1, 288);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.TLS1_2, 289);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.OnboardKeyGeneration, 290);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.AccessPolicyConfig, 291);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.X509Token, 292);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.SAMLToken, 293);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.KerberosToken, 294);
RECORD_AT(ONVIF_CAPABILITIES_S, Security.RELToken, 295);
RECORD_AT(ONVIF_CAPABILITIES_S, Events.XAddr, 296);
RECORD_AT(ONVIF_CAPABILITIES_S, Events.WSSubscriptionPolicySupport, 424);
RECORD_AT(ONVIF_CAPABILITIES_S, Events.WSPullPointSupport, 425);
RECORD_AT(ONVIF_CAPABILITIES_S, Events.WSPausableSubscriptionManagerInterfaceSupport, 426);
RECORD_AT(ONVIF_CAPABILITIES_S, reserved427, 427);
RECORD_AT(ONVIF_CAPABILITIES_S, Imaging.XAddr, 428);
RECORD_AT(ONVIF_CAPABILITIES_S, Media.XAddr, 556);
RECORD_AT(ONVIF_CAPABILITIES_S, Media.RTPMulticast, 684);
RECORD_AT(ONVIF_CAPABILITIES_S, Media.RTP_TCP, 685);
RECORD_AT(ONVIF_CAPABILITIES_S, Media.RTP_RTSP_TCP, 686);
RECORD_AT(ONVIF_CAPABILITIES_S, reserved687, 687);

// Received by 20 GetHostname, sent by 21 SetHostname.
struct ONVIF_HOSTNAME_S {
  std::int32_t FromDHCP;
  char Name[68];
};
RECORD_SIZE(ONVIF_HOSTNAME_S, 72);
RECORD_AT(ONVIF_HOSTNAME_S, FromDHCP, 0);
RECORD_AT(ONVIF_HOSTNAME_S, Name, 4);

// Received by 22 GetDNS, sent by 23 SetDNS.
struct ONVIF_DNS_S {
  std::int32_t FromDHCP;
  char SearchDomain[64];
  char Type[64];
  char IPv4Address[64];        // first DNS server
  char SecondIPv4Address[64];  // second DNS server, as GetDNS reports it
  std::uint8_t reserved260[196];
};
RECORD_SIZE(ONVIF_DNS_S, 456);
RECORD_AT(ONVIF_DNS_S, FromDHCP, 0);
RECORD_AT(ONVIF_DNS_S, SearchDomain, 4);
RECORD_AT(ONVIF_DNS_S, Type, 68);
RECORD_AT(ONVIF_DNS_S, IPv4Address, 132);
RECORD_AT(ONVIF_DNS_S, SecondIPv4Address, 196);
RECORD_AT(ONVIF_DNS_S, reserved260, 260);

// Received by 24 GetNTP, sent by 25 SetNTP.  Two 256-byte server entries;
// GetNTP reads the first, SetNTP writes its address into the first and the
// rest into the second.
struct ONVIF_NTP_S {
  std::int32_t FromDHCP;
  struct {
    char Type[64];
    char IPv4Address[64];
    std::uint8_t reserved132[64];
    char DNSname[64];
  } First;
  struct {
    char Type[64];
    std::uint8_t reserved324[64];
    char Address[64];  // the built-in address text of SetNTP
    char DNSname[64];
  } Second;
  std::uint8_t reserved516[4];
};
RECORD_SIZE(ONVIF_NTP_S, 520);
RECORD_AT(ONVIF_NTP_S, FromDHCP, 0);
RECORD_AT(ONVIF_NTP_S, First.Type, 4);
RECORD_AT(ONVIF_NTP_S, First.IPv4Address, 68);
RECORD_AT(ONVIF_NTP_S, First.reserved132, 132);
RECORD_AT(ONVIF_NTP_S, First.DNSname, 196);
RECORD_AT(ONVIF_NTP_S, Second.Type, 260);
RECORD_AT(ONVIF_NTP_S, Second.reserved324, 324);
RECORD_AT(ONVIF_NTP_S, Second.Address, 388);
RECORD_AT(ONVIF_NTP_S, Second.DNSname, 452);
RECORD_AT(ONVIF_NTP_S, reserved516, 516);

// Received by 26 GetDynamicDNS, sent by 27 SetDynamicDNS.
struct ONVIF_DYNAMICDNS_S {
  char Type[64];
  char Name[64];
  char TTL[64];  // passed through as text
};
RECORD_SIZE(ONVIF_DYNAMICDNS_S, 192);
RECORD_AT(ONVIF_DYNAMICDNS_S, Type, 0);
RECORD_AT(ONVIF_DYNAMICDNS_S, Name, 64);
RECORD_AT(ONVIF_DYNAMICDNS_S, TTL, 128);

// One network interface.  Received by 28 GetNetworkInterfaces, sent by 29
// SetNetworkInterfaces.
struct ONVIF_NETWORK_INTERFACE_S {
  char token[64];
  std::uint8_t Enabled;
  std::uint8_t reserved65[3];
  struct {
    char Name[64];
    char HwAddress[64];
    std::int32_t MTU;
  } Info;
  struct {
    std::int32_t AutoNegotiation;
    std::int32_t Speed;
    char Duplex[64];
  } AdminSettings;
  struct {
    std::int32_t AutoNegotiation;
    std::int32_t Speed;
    char Duplex[64];
  } OperSettings;
  struct {
    std::int32_t InterfaceType;
  } Link;
  struct {
    std::int32_t Enabled;
    struct {
      char Address[64];
      std::uint8_t PrefixLength;
      std::uint8_t reserved417[3];
    } Manual;
    struct {
      char Address[64];
      std::uint8_t PrefixLength;
      std::uint8_t reserved485[3];
    } LinkLocal;
    struct {
      char Address[64];
      std::uint8_t PrefixLength;
      std::uint8_t reserved553[3];
    } FromDHCP;
    std::int32_t DHCP;
  } IPv4;
  std::uint8_t reserved560[344];  // the interface's IPv6 part
};
RECORD_SIZE(ONVIF_NETWORK_INTERFACE_S, 904);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, token, 0);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, Enabled, 64);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, reserved65, 65);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, Info.Name, 68);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, Info.HwAddress, 132);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, Info.MTU, 196);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, AdminSettings.AutoNegotiation, 200);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, AdminSettings.Speed, 204);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, AdminSettings.Duplex, 208);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, OperSettings.AutoNegotiation, 272);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, OperSettings.Speed, 276);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, OperSettings.Duplex, 280);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, Link.InterfaceType, 344);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.Enabled, 348);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.Manual.Address, 352);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.Manual.PrefixLength, 416);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.Manual.reserved417, 417);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.LinkLocal.Address, 420);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.LinkLocal.PrefixLength, 484);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.LinkLocal.reserved485, 485);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.FromDHCP.Address, 488);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.FromDHCP.PrefixLength, 552);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.FromDHCP.reserved553, 553);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, IPv4.DHCP, 556);
RECORD_AT(ONVIF_NETWORK_INTERFACE_S, reserved560, 560);

// One network protocol.  Received by 30 GetNetworkProtocols, sent by 31
// SetNetworkProtocols.
struct ONVIF_NETWORK_PROTOCOL_S {
  char Name[64];
  std::int32_t Enabled;
  std::int32_t Port;
};
RECORD_SIZE(ONVIF_NETWORK_PROTOCOL_S, 72);
RECORD_AT(ONVIF_NETWORK_PROTOCOL_S, Name, 0);
RECORD_AT(ONVIF_NETWORK_PROTOCOL_S, Enabled, 64);
RECORD_AT(ONVIF_NETWORK_PROTOCOL_S, Port, 68);

// Received by 32 GetNetworkDefaultGateway, sent by 33
// SetNetworkDefaultGateway.
struct ONVIF_NETWORK_GATEWAY_S {
  char IPv4Address[64];
  char IPv6Address[64];
};
RECORD_SIZE(ONVIF_NETWORK_GATEWAY_S, 128);
RECORD_AT(ONVIF_NETWORK_GATEWAY_S, IPv4Address, 0);
RECORD_AT(ONVIF_NETWORK_GATEWAY_S, IPv6Address, 64);

// Received by 34 GetZeroConfiguration, sent by 35 SetZeroConfiguration.
struct ONVIF_ZERO_CONFIGURATION_S {
  char InterfaceToken[64];
  std::uint8_t Enabled;
  char Addresses[67];  // printed as one text
};
RECORD_SIZE(ONVIF_ZERO_CONFIGURATION_S, 132);
RECORD_AT(ONVIF_ZERO_CONFIGURATION_S, InterfaceToken, 0);
RECORD_AT(ONVIF_ZERO_CONFIGURATION_S, Enabled, 64);
RECORD_AT(ONVIF_ZERO_CONFIGURATION_S, Addresses, 65);

// One IP address filter entry.  Received by 36 GetIPAddressFilter; sent by
// 37 SetIPAddressFilter, 38 AddIPAddressFilter, 39 RemoveIPAddressFilter.
// The two prefix lengths differ in width.
struct ONVIF_IPADDRESS_FILTER_S {
  char Type[64];
  struct {
    char Address[64];
    std::uint8_t PrefixLength;
    std::uint8_t reserved129[3];
  } IPv4Address;
  struct {
    char Address[64];
    std::int32_t PrefixLength;
  } IPv6Address;
};
RECORD_SIZE(ONVIF_IPADDRESS_FILTER_S, 200);
RECORD_AT(ONVIF_IPADDRESS_FILTER_S, Type, 0);
RECORD_AT(ONVIF_IPADDRESS_FILTER_S, IPv4Address.Address, 64);
RECORD_AT(ONVIF_IPADDRESS_FILTER_S, IPv4Address.PrefixLength, 128);
RECORD_AT(ONVIF_IPADDRESS_FILTER_S, IPv4Address.reserved129, 129);
RECORD_AT(ONVIF_IPADDRESS_FILTER_S, IPv6Address.Address, 132);
RECORD_AT(ONVIF_IPADDRESS_FILTER_S, IPv6Address.PrefixLength, 196);

// Received by 40 GetDeviceInformation.
struct ONVIF_DEVICE_INFORMATION_S {
  char Manufacturer[64];
  char Model[64];
  char FirmwareVersion[64];
  char SerialNumber[64];
  char HardwareId[64];
};
RECORD_SIZE(ONVIF_DEVICE_INFORMATION_S, 320);
RECORD_AT(ONVIF_DEVICE_INFORMATION_S, Manufacturer, 0);
RECORD_AT(ONVIF_DEVICE_INFORMATION_S, Model, 64);
RECORD_AT(ONVIF_DEVICE_INFORMATION_S, FirmwareVersion, 128);
RECORD_AT(ONVIF_DEVICE_INFORMATION_S, SerialNumber, 192);
RECORD_AT(ONVIF_DEVICE_INFORMATION_S, HardwareId, 256);

// An opaque backup block.  Received by 41 GetSystemBackup, sent (all zero)
// by 42 RestoreSystem.
struct ONVIF_SYSTEM_BACKUP_S {
  std::uint8_t Data[128];
};
RECORD_SIZE(ONVIF_SYSTEM_BACKUP_S, 128);
RECORD_AT(ONVIF_SYSTEM_BACKUP_S, Data, 0);

// Received by 44 GetSystemDateAndTime, sent by 45 SetSystemDateAndTime.
// The time is UTC.
struct ONVIF_DATE_TIME_S {
  char DateTimeType[64];
  std::uint8_t DaylightSavings;
  char TZ[67];  // POSIX time-zone text
  std::uint8_t Hour;
  std::uint8_t Minute;
  std::uint8_t Second;
  std::uint8_t reserved135[1];
  std::int32_t Year;
  std::uint8_t Month;
  std::uint8_t Day;
  std::uint8_t reserved142[14];
};
RECORD_SIZE(ONVIF_DATE_TIME_S, 156);
RECORD_AT(ONVIF_DATE_TIME_S, DateTimeType, 0);
RECORD_AT(ONVIF_DATE_TIME_S, DaylightSavings, 64);
RECORD_AT(ONVIF_DATE_TIME_S, TZ, 65);
RECORD_AT(ONVIF_DATE_TIME_S, Hour, 132);
RECORD_AT(ONVIF_DATE_TIME_S, Minute, 133);
RECORD_AT(ONVIF_DATE_TIME_S, Second, 134);
RECORD_AT(ONVIF_DATE_TIME_S, reserved135, 135);
RECORD_AT(ONVIF_DATE_TIME_S, Year, 136);
RECORD_AT(ONVIF_DATE_TIME_S, Month, 140);
RECORD_AT(ONVIF_DATE_TIME_S, Day, 141);
RECORD_AT(ONVIF_DATE_TIME_S, reserved142, 142);

// Sent by 46 SetSystemFactoryDefault.  Unlike other texts, a value of 8
// characters or more fills the field and carries no terminating zero.
struct ONVIF_FACTORY_DEFAULT_S {
  char FactoryDefault[8];
};
RECORD_SIZE(ONVIF_FACTORY_DEFAULT_S, 8);
RECORD_AT(ONVIF_FACTORY_DEFAULT_S, FactoryDefault, 0);

// Received by 49 GetSystemSupportInformation: an XML fragment inserted into
// the response unchanged.  When the field holds no zero byte the text is all
// 512 bytes.
struct ONVIF_SUPPORT_INFORMATION_S {
  char SupportInformation[512];
};
RECORD_SIZE(ONVIF_SUPPORT_INFORMATION_S, 512);
RECORD_AT(ONVIF_SUPPORT_INFORMATION_S, SupportInformation, 0);

// One discovery-proxy address.  Received by 56 GetDPAddresses, sent by 57
// SetDPAddresses.
struct ONVIF_DP_ADDRESSES_S {
  char Type[64];
  char IPv4Address[64];
  char IPv6Address[64];
  char DNSname[64];
};
RECORD_SIZE(ONVIF_DP_ADDRESSES_S, 256);
RECORD_AT(ONVIF_DP_ADDRESSES_S, Type, 0);
RECORD_AT(ONVIF_DP_ADDRESSES_S, IPv4Address, 64);
RECORD_AT(ONVIF_DP_ADDRESSES_S, IPv6Address, 128);
RECORD_AT(ONVIF_DP_ADDRESSES_S, DNSname, 192);

// A text message for the daemon.  Sent by 255, which no operation uses.
// Size is always 2056; texts of 2048 characters or more are refused before
// anything is sent.
struct ONVIF_TEXT_MESSAGE_S {
  std::int32_t Size;    // the record's size, 2056
  std::int32_t Length;  // characters in Text
  char Text[2048];
};
RECORD_SIZE(ONVIF_TEXT_MESSAGE_S, 2056);
RECORD_AT(ONVIF_TEXT_MESSAGE_S, Size, 0);
RECORD_AT(ONVIF_TEXT_MESSAGE_S, Length, 4);
RECORD_AT(ONVIF_TEXT_MESSAGE_S, Text, 8);

#pragma pack(pop)
