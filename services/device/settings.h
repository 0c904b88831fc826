// Built-in values of the device service that the daemon cannot supply.
#pragma once

namespace device {

// The schema document that GetWsdlUrl names.
inline constexpr const char kWsdlUrl[] = "http://www.onvif.org/onvif/ver10/schema/onvif.xsd";

// The dynamic-DNS service host that SetDNS writes as the search domain.
inline constexpr const char kDynamicDnsHost[] = "members.dyndns.org";

// The dotted address that SetNTP writes into the second server entry.
inline constexpr const char kNtpFallbackAddress[] = "129.6.15.28";

}  // namespace device
