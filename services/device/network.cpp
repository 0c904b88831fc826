// Network configuration: host name, DNS, NTP, dynamic DNS, interfaces,
// protocols, default gateway, zero configuration and IP address filters.
#include <cstdint>
#include <cstring>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/device.h"
#include "services/device/names.h"
#include "services/device/settings.h"
#include "services/device/standard.h"
#include "soapxml/envelopes.h"
#include "soapxml/replaceall.h"
#include "soapxml/writer.h"
#include "soapxml/xmlvalue.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::copyfield;
using soapxml::fieldstr;

#define EMPTY_RESPONSE(envelope, op) envelope SOAP_BODY_START "<tds:" op "Response></tds:" op "Response>" SOAP_END CRLF

// ---- host name -------------------------------------------------------------

constexpr const char kGetHostnameResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>%d</tt:FromDHCP><tt:Name>%s</tt:Name>"
    "</tds:HostnameInformation></tds:GetHostnameResponse>" SOAP_END CRLF;
constexpr const char kGetHostnameStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>%s</tt:FromDHCP><tt:Name>%s</tt:Name>"
    "</tds:HostnameInformation></tds:GetHostnameResponse>" SOAP_END CRLF;
// The empty set answers are valid as they are and serve both forms.
constexpr const char kSetHostnameResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS_XSONVIF, "SetHostname");

// The one name that is refused.
constexpr const char kRefusedHostname[] = "Test#$%";
constexpr const char kHostnameReason[] = "Invalid name";
constexpr const char kHostnameMissing[] = "The requested hostname cannot be accepted by the NVT#.";
constexpr const char kHostnameRefused[] = "The requested hostname cannot be accepted by the NVT.";

// ---- DNS and NTP -------------------------------------------------------------

constexpr const char kGetDNSResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>%d</tt:FromDHCP><tt:SearchDomain>%s</tt:SearchDomain>"
    "<tt:%s><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address></tt:%s>"
    "<tt:%s><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address></tt:%s>"
    "</tds:DNSInformation></tds:GetDNSResponse>" SOAP_END CRLF;
// The servers' Type is a required enumeration of an optional element: with an
// empty type both server entries are left out.
constexpr const char kGetDNSStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>%s</tt:FromDHCP><tt:SearchDomain>%s</tt:SearchDomain>"
    "%-s</tds:DNSInformation></tds:GetDNSResponse>" SOAP_END CRLF;
constexpr const char kDNSServerStandard[] = "<tt:%s><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address></tt:%s>";
constexpr const char kSetDNSResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS, "SetDNS");

constexpr const char kGetNTPResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetNTPResponse><tds:NTPInformation><tt:FromDHCP>%d</tt:FromDHCP><tt:NTPManual><tt:Type>%s</tt:Type>"
    "<tt:IPv4Address>%s</tt:IPv4Address><tt:DNSname>%s</tt:DNSname></tt:NTPManual></tds:NTPInformation>"
    "</tds:GetNTPResponse>" SOAP_END CRLF;
// NTPManual is optional and its Type required: left out when the type is empty.
constexpr const char kGetNTPStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetNTPResponse><tds:NTPInformation><tt:FromDHCP>%s</tt:FromDHCP>%-s</tds:NTPInformation>"
    "</tds:GetNTPResponse>" SOAP_END CRLF;
constexpr const char kNTPManualStandard[] =
    "<tt:NTPManual><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address><tt:DNSname>%s</tt:DNSname></tt:NTPManual>";
constexpr const char kSetNTPResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS, "SetNTP");

constexpr const char kAddressType[] = "IPv4";
constexpr const char kAddressReason[] = "Invalid address";
constexpr const char kAddressMissing[] = "The suggested IPv4 address is invalid&$$#.";
constexpr const char kAddressBad[] = "The suggested IPv4 address is invalid.";
constexpr const char kDnsNameReason[] = "Invalid name";
constexpr const char kDnsNameMissing[] = "The suggested NTP server name is invalid..";

// ---- dynamic DNS -------------------------------------------------------------

constexpr const char kGetDynamicDNSResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetDynamicDNSResponse><tds:DynamicDNSInformation><tt:Type>%s</tt:Type><tt:Name>%s</tt:Name>"
    "<tt:TTL>%s</tt:TTL></tds:DynamicDNSInformation></tds:GetDynamicDNSResponse>" SOAP_END CRLF;
// Type is required: an empty one is given as NoUpdate.  TTL is an optional
// xs:duration: left out when empty.
constexpr const char kGetDynamicDNSStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetDynamicDNSResponse><tds:DynamicDNSInformation><tt:Type>%s</tt:Type><tt:Name>%s</tt:Name>"
    "%-s</tds:DynamicDNSInformation></tds:GetDynamicDNSResponse>" SOAP_END CRLF;
constexpr const char kDynamicDNSTTLStandard[] = "<tt:TTL>%s</tt:TTL>";
constexpr const char kSetDynamicDNSResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS, "SetDynamicDNS");

constexpr const char kInvalidDataReason[] = "Invalid data";
constexpr const char kDynamicDNSTypeMissing[] = "An invalid SetDynamicDNS Type was specified#.";
constexpr const char kDynamicDNSNameMissing[] = "An invalid SetDynamicDNS Name was specified#$%.";
constexpr const char kDynamicDNSTTLMissing[] = "An invalid SetDynamicDNS TTL was specified#.";

// ---- network interfaces --------------------------------------------------------

// The interface template carries an IPv6 part, which is cut out before the
// template is filled.  The interface token is printed twice: as DeviceEntity
// and as the token attribute that clients read.
#define INTERFACE_HEAD                                                                                   \
  ENVELOPE_TDS_XS2000_TT SOAP_BODY_START                                                                 \
  "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces DeviceEntity=\"%s\" token=\"%s\">"          \
  "<tt:Enabled>%d</tt:Enabled>"                                                                          \
  "<tt:Info><tt:Name>%s</tt:Name><tt:HwAddress>%s</tt:HwAddress><tt:MTU>%d</tt:MTU></tt:Info>"           \
  "<tt:Link>"                                                                                            \
  "<tt:AdminSettings><tt:AutoNegotiation>%d</tt:AutoNegotiation><tt:Speed>%d</tt:Speed>"                 \
  "<tt:Duplex>%s</tt:Duplex></tt:AdminSettings>"                                                         \
  "<tt:OperSettings><tt:AutoNegotiation>%d</tt:AutoNegotiation><tt:Speed>%d</tt:Speed>"                  \
  "<tt:Duplex>%s</tt:Duplex></tt:OperSettings>"                                                          \
  "<tt:InterfaceType>%d</tt:InterfaceType>"                                                              \
  "</tt:Link>"                                                                                           \
  "<tt:IPv4><tt:Enabled>%d</tt:Enabled><tt:Config><tt:DHCP>%d</tt:DHCP>"                                 \
  "<tt:Manual><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:Manual>"              \
  "<tt:LinkLocal><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:LinkLocal>"        \
  "<tt:FromDHCP><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:FromDHCP>"          \
  "</tt:Config></tt:IPv4>"
#define INTERFACE_IPV6                                                                                   \
  "<tt:IPv6><tt:Enabled>0</tt:Enabled><tt:Config><tt:AcceptRouterAdvert>0</tt:AcceptRouterAdvert>"      \
  "<tt:DHCP>Off</tt:DHCP></tt:Config></tt:IPv6>"
#define INTERFACE_TAIL "</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>" SOAP_END CRLF

constexpr const char kGetNetworkInterfacesTemplate[] = INTERFACE_HEAD INTERFACE_IPV6 INTERFACE_TAIL;
// The template as it is after the cut.
constexpr const char kGetNetworkInterfacesCut[] = INTERFACE_HEAD INTERFACE_TAIL;

// The conversions of a template, in order, as their letters.
constexpr bool conversionsare(const char* s, const char* letters) {
  for (; *s != 0; ++s) {
    if (*s != '%') continue;
    ++s;
    if (*s != *letters) return false;
    ++letters;
  }
  return *letters == 0;
}
// The cut part takes no arguments, and what remains takes exactly those that
// printinterface passes (the cut template is filled at run time, so the
// compiler cannot check them at the call).
static_assert(conversionsare(INTERFACE_IPV6, ""));
static_assert(conversionsare(kGetNetworkInterfacesCut, "ssdssdddsddsdddsdsdsd"));

// The standard interface: the IPv4 addresses before the DHCP flag, as the
// schema orders them, and no IPv6 part.  The Link element is optional and
// its Duplex values required: it is left out when either is empty.
constexpr const char kGetNetworkInterfacesStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"%s\">"
    "<tt:Enabled>%s</tt:Enabled>"
    "<tt:Info><tt:Name>%s</tt:Name><tt:HwAddress>%s</tt:HwAddress><tt:MTU>%d</tt:MTU></tt:Info>"
    "%-s"
    "<tt:IPv4><tt:Enabled>%s</tt:Enabled><tt:Config>"
    "<tt:Manual><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:Manual>"
    "<tt:LinkLocal><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:LinkLocal>"
    "<tt:FromDHCP><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:FromDHCP>"
    "<tt:DHCP>%s</tt:DHCP>"
    "</tt:Config></tt:IPv4>"
    "</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>" SOAP_END CRLF;
constexpr const char kInterfaceLinkStandard[] =
    "<tt:Link>"
    "<tt:AdminSettings><tt:AutoNegotiation>%s</tt:AutoNegotiation><tt:Speed>%d</tt:Speed>"
    "<tt:Duplex>%s</tt:Duplex></tt:AdminSettings>"
    "<tt:OperSettings><tt:AutoNegotiation>%s</tt:AutoNegotiation><tt:Speed>%d</tt:Speed>"
    "<tt:Duplex>%s</tt:Duplex></tt:OperSettings>"
    "<tt:InterfaceType>%d</tt:InterfaceType>"
    "</tt:Link>";

constexpr const char kSetNetworkInterfacesResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:SetNetworkInterfacesResponse><tt:RebootNeeded>%d</tt:RebootNeeded></tds:SetNetworkInterfacesResponse>"
    SOAP_END CRLF;
constexpr const char kSetNetworkInterfacesStandard[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>%s</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>"
    SOAP_END CRLF;

// ---- protocols, gateway, zero configuration, IP filters ------------------------

constexpr const char kGetNetworkProtocolsResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>%s</tt:Name><tt:Enabled>%d</tt:Enabled>"
    "<tt:Port>%d</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>" SOAP_END CRLF;
// NetworkProtocols is optional and its Name a required enumeration: left out
// when the name is empty.
constexpr const char kGetNetworkProtocolsStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START "<tds:GetNetworkProtocolsResponse>%-s</tds:GetNetworkProtocolsResponse>" SOAP_END
    CRLF;
constexpr const char kNetworkProtocolStandard[] =
    "<tds:NetworkProtocols><tt:Name>%s</tt:Name><tt:Enabled>%s</tt:Enabled><tt:Port>%d</tt:Port></tds:NetworkProtocols>";
constexpr const char kSetNetworkProtocolsResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS, "SetNetworkProtocols");
constexpr const char kNetworkProtocolsInvalid[] = "An invalid SetNetworkProtocols Name was specified#.";

constexpr const char kGetNetworkDefaultGatewayResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway><tt:IPv4Address>%s</tt:IPv4Address>"
    "<tt:IPv6Address>%s</tt:IPv6Address></tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>" SOAP_END CRLF;
constexpr const char kSetNetworkDefaultGatewayResponse[] =
    EMPTY_RESPONSE(ENVELOPE_TDS_XS2000_TT, "SetNetworkDefaultGateway");

constexpr const char kGetZeroConfigurationResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetZeroConfigurationResponse><tds:ZeroConfiguration><tt:InterfaceToken>%s</tt:InterfaceToken>"
    "<tt:Enabled>%d</tt:Enabled><tt:Addresses>%s</tt:Addresses></tds:ZeroConfiguration>"
    "</tds:GetZeroConfigurationResponse>" SOAP_END CRLF;
constexpr const char kGetZeroConfigurationStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetZeroConfigurationResponse><tds:ZeroConfiguration><tt:InterfaceToken>%s</tt:InterfaceToken>"
    "<tt:Enabled>%s</tt:Enabled><tt:Addresses>%s</tt:Addresses></tds:ZeroConfiguration>"
    "</tds:GetZeroConfigurationResponse>" SOAP_END CRLF;
constexpr const char kSetZeroConfigurationResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS_XS2000_TT, "SetZeroConfiguration");

constexpr const char kGetIPAddressFilterResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetIPAddressFilterResponse><tds:IPAddressFilter><tt:Type>%s</tt:Type>"
    "<tt:IPv4Address><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:IPv4Address>"
    "<tt:IPv6Address><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:IPv6Address>"
    "</tds:IPAddressFilter></tds:GetIPAddressFilterResponse>" SOAP_END CRLF;
// The filter and its Type are required: an empty type is given as Deny.
constexpr const char kGetIPAddressFilterStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetIPAddressFilterResponse><tds:IPAddressFilter><tt:Type>%s</tt:Type>"
    "<tt:IPv4Address><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:IPv4Address>"
    "<tt:IPv6Address><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:IPv6Address>"
    "</tds:IPAddressFilter></tds:GetIPAddressFilterResponse>" SOAP_END CRLF;
constexpr const char kSetIPAddressFilterResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS_XS2000_TT, "SetIPAddressFilter");
constexpr const char kAddIPAddressFilterResponse[] = EMPTY_RESPONSE(ENVELOPE_TDS_XS2000_TT, "AddIPAddressFilter");
constexpr const char kRemoveIPAddressFilterResponse[] =
    EMPTY_RESPONSE(ENVELOPE_TDS_XS2000_TT, "RemoveIPAddressFilter");

#undef EMPTY_RESPONSE

// ---- helpers -------------------------------------------------------------------

// The dotted-address check: the address is split at dots, empty pieces
// skipped, and the first piece worth more than 254 makes it bad.  Nothing
// else is tested: the number of pieces, pieces without digits (worth 0) and
// negative pieces all pass.
bool dottedaddressok(const char* address) {
  char piece[cgi::kValueSize];
  const char* p = address;
  while (*p != 0) {
    while (*p == '.') ++p;
    if (*p == 0) break;
    std::size_t n = 0;
    while (p[n] != 0 && p[n] != '.') ++n;
    if (n >= sizeof piece) n = sizeof piece - 1;  // a value never holds this many
    std::memcpy(piece, p, n);
    piece[n] = 0;
    if (cgi::atoisat(piece) > 254) return false;
    p += n;
    while (*p != 0 && *p != '.') ++p;
  }
  return true;
}

Outcome addressfault(Request& r, const char* detail) {
  return cgi::fault3(r, cgi::standardfault::kInvalidIPv4Address, cgi::subcode::kInvalidArgVal,
                     cgi::subsubcode::kInvalidIPv4Address, kAddressReason, detail);
}

Outcome invaliddata(Request& r, const cgi::Fault& standard, const char* detail) {
  return cgi::fault3(r, standard, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kInvalidTimeZone,
                     kInvalidDataReason, detail);
}

// An xs:boolean value: "true" or "1".
bool xstrue(const char* value) { return std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0; }

// SetNTP in the standard form: FromDHCP and up to two NTPManual servers,
// each an IPv4 address or a DNS name as its Type says (the daemon keeps no
// IPv6 server).  A refused server sends nothing.
Outcome setntpstandard(Request& r) {
  ONVIF_NTP_S n{};
  if (cgi::readvalue(r, "FromDHCP") < 1) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  n.FromDHCP = xstrue(r.valuebuf) ? 1 : 0;
  for (int i = 0; cgi::readelement(r, "NTPManual", i) >= 0; ++i) {
    if (i >= 2) return cgi::fail(r, cgi::standardfault::kInvalidArgVal);
    char(&type)[sizeof n.First.Type] = i == 0 ? n.First.Type : n.Second.Type;
    char(&address)[sizeof n.First.IPv4Address] = i == 0 ? n.First.IPv4Address : n.Second.Address;
    char(&dnsname)[sizeof n.First.DNSname] = i == 0 ? n.First.DNSname : n.Second.DNSname;
    if (cgi::readchild(r, "Type") < 1) return cgi::fail(r, cgi::standardfault::kMissingArgument);
    if (std::strcmp(r.valuebuf, "IPv4") == 0) {
      if (cgi::readchild(r, "IPv4Address") < 1 || !isipv4address(r.valuebuf))
        return cgi::fail(r, cgi::standardfault::kInvalidIPv4Address);
      cgi::storetext(r, address);
      copyfield(type, "IPv4");
    } else if (std::strcmp(r.valuebuf, "DNS") == 0) {
      if (cgi::readchild(r, "DNSname") < 1 || !ishostname(r.valuebuf))
        return cgi::fail(r, cgi::standardfault::kInvalidDnsName);
      cgi::storetext(r, dnsname);
      copyfield(type, "DNS");
    } else {
      return cgi::fail(r, cgi::standardfault::kInvalidArgVal);
    }
  }
  KV_SetNTP(&n);
  copyfield(r.response, kSetNTPResponse);
  return Outcome::respond;
}

constexpr const char* kDynamicDNSTypes[] = {"NoUpdate", "ClientUpdates", "ServerUpdates"};

// SetDynamicDNS in the standard form: Type is required and one of the three
// kinds; Name and TTL are optional.
Outcome setdynamicdnsstandard(Request& r) {
  ONVIF_DYNAMICDNS_S d{};
  if (cgi::readvalue(r, "Type") < 1) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  bool known = false;
  for (const char* type : kDynamicDNSTypes) known = known || std::strcmp(r.valuebuf, type) == 0;
  if (!known) return cgi::fail(r, cgi::standardfault::kInvalidArgVal);
  cgi::storetext(r, d.Type);
  if (cgi::readvalue(r, "Name") > 0) cgi::storetext(r, d.Name);
  if (cgi::readvalue(r, "TTL") > 0) cgi::storetext(r, d.TTL);
  KV_SetDynamicDNS(&d);
  copyfield(r.response, kSetDynamicDNSResponse);
  return Outcome::respond;
}

// Reads one IP address filter entry; every value is stored only when present.
void readfilter(Request& r, ONVIF_IPADDRESS_FILTER_S* f) {
  *f = ONVIF_IPADDRESS_FILTER_S{};
  if (cgi::readvalue(r, "Type") > 0) cgi::storetext(r, f->Type);
  if (cgi::readvalue(r, "Address", "/IPv4Address/") > 0) cgi::storetext(r, f->IPv4Address.Address);
  if (cgi::readvalue(r, "PrefixLength", "/IPv4Address/") > 0)
    f->IPv4Address.PrefixLength = static_cast<std::uint8_t>(cgi::atoisat(r.valuebuf));
  if (cgi::readvalue(r, "Address", "/IPv6Address/") > 0) cgi::storetext(r, f->IPv6Address.Address);
  if (cgi::readvalue(r, "PrefixLength", "/IPv6Address/") > 0) f->IPv6Address.PrefixLength = cgi::atoisat(r.valuebuf);
}

}  // namespace

// ---- host name -------------------------------------------------------------

Outcome GetHostname(Request& r) {
  ONVIF_HOSTNAME_S h{};
  KV_GetHostname(&h);
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response, kGetHostnameStandard, xsbool(h.FromDHCP), fieldstr(h.Name));
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetHostnameResponse, static_cast<int>(h.FromDHCP),
                      fieldstr(h.Name));
  return Outcome::respond;
}

// The standard form takes RFC 1123 host names only.
Outcome SetHostname(Request& r) {
  if (cgi::readvalue(r, "Name") < 1)
    return cgi::fault3(r, cgi::standardfault::kInvalidHostname, cgi::subcode::kInvalidArgVal,
                       cgi::subsubcode::kInvalidHostname, kHostnameReason, kHostnameMissing);
  if (std::strcmp(r.valuebuf, kRefusedHostname) == 0)
    return cgi::fault3(r, cgi::standardfault::kInvalidHostname, cgi::subcode::kInvalidArgVal,
                       cgi::subsubcode::kInvalidHostname, kHostnameReason, kHostnameRefused);
  if (cgi::standard(r) && !ishostname(r.valuebuf)) return cgi::fail(r, cgi::standardfault::kInvalidHostname);
  ONVIF_HOSTNAME_S h{};
  h.FromDHCP = 0;
  cgi::storetext(r, h.Name);
  KV_SetHostname(&h);
  copyfield(r.response, kSetHostnameResponse);
  return Outcome::respond;
}

// ---- DNS -------------------------------------------------------------------

Outcome GetDNS(Request& r) {
  ONVIF_DNS_S d{};
  KV_GetDNS(&d);
  const int fromdhcp = d.FromDHCP;
  const char* server = fromdhcp != 0 ? "DNSFromDHCP" : "DNSManual";
  const char* type = fieldstr(d.Type);
  if (cgi::standard(r)) {
    soapxml::Writer servers(r.fragment);
    if (*type != 0) {
      servers.printf(kDNSServerStandard, server, type, fieldstr(d.IPv4Address), server);
      servers.printf(kDNSServerStandard, server, type, fieldstr(d.SecondIPv4Address), server);
    }
    soapxml::formatinto(r.response, sizeof r.response, kGetDNSStandard, xsbool(fromdhcp), fieldstr(d.SearchDomain),
                        r.fragment);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetDNSResponse, fromdhcp, fieldstr(d.SearchDomain), server,
                      type, fieldstr(d.IPv4Address), server, server, type, fieldstr(d.SecondIPv4Address), server);
  return Outcome::respond;
}

Outcome SetDNS(Request& r) {
  if (cgi::readvalue(r, "IPv4Address", "/Body/SetDNS/DNSManual/") < 1) return addressfault(r, kAddressMissing);
  const bool bad = !dottedaddressok(r.valuebuf);
  ONVIF_DNS_S d{};
  d.FromDHCP = 0;
  copyfield(d.SearchDomain, kDynamicDnsHost);
  copyfield(d.Type, kAddressType);
  cgi::storetext(r, d.IPv4Address);
  if (bad) return addressfault(r, kAddressBad);
  KV_SetDNS(&d);
  copyfield(r.response, kSetDNSResponse);
  return Outcome::respond;
}

// ---- NTP -------------------------------------------------------------------

Outcome GetNTP(Request& r) {
  ONVIF_NTP_S n{};
  KV_GetNTP(&n);
  if (cgi::standard(r)) {
    const char* type = fieldstr(n.First.Type);
    if (*type != 0)
      soapxml::formatinto(r.fragment, sizeof r.fragment, kNTPManualStandard, type, fieldstr(n.First.IPv4Address),
                          fieldstr(n.First.DNSname));
    soapxml::formatinto(r.response, sizeof r.response, kGetNTPStandard, xsbool(n.FromDHCP), r.fragment);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetNTPResponse, static_cast<int>(n.FromDHCP),
                      fieldstr(n.First.Type), fieldstr(n.First.IPv4Address), fieldstr(n.First.DNSname));
  return Outcome::respond;
}

Outcome SetNTP(Request& r) {
  if (cgi::standard(r)) return setntpstandard(r);
  if (cgi::readvalue(r, "IPv4Address") < 1) return addressfault(r, kAddressMissing);
  ONVIF_NTP_S n{};
  const bool bad = !dottedaddressok(r.valuebuf);
  cgi::storetext(r, n.First.IPv4Address);
  if (bad) return addressfault(r, kAddressBad);
  if (cgi::readvalue(r, "DNSname") < 1)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kInvalidDnsName, kDnsNameReason,
                       kDnsNameMissing);
  cgi::storetext(r, n.Second.DNSname);
  n.FromDHCP = 0;
  copyfield(n.Second.Type, kAddressType);
  copyfield(n.Second.Address, kNtpFallbackAddress);
  KV_SetNTP(&n);
  copyfield(r.response, kSetNTPResponse);
  return Outcome::respond;
}

// ---- dynamic DNS -------------------------------------------------------------

Outcome GetDynamicDNS(Request& r) {
  ONVIF_DYNAMICDNS_S d{};
  KV_GetDynamicDNS(&d);
  if (cgi::standard(r)) {
    const char* type = fieldstr(d.Type);
    const char* ttl = fieldstr(d.TTL);
    if (*ttl != 0) soapxml::formatinto(r.fragment, sizeof r.fragment, kDynamicDNSTTLStandard, ttl);
    soapxml::formatinto(r.response, sizeof r.response, kGetDynamicDNSStandard, *type != 0 ? type : "NoUpdate",
                        fieldstr(d.Name), r.fragment);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetDynamicDNSResponse, fieldstr(d.Type), fieldstr(d.Name),
                      fieldstr(d.TTL));
  return Outcome::respond;
}

// A missing Type or Name is noted and reading goes on; the fault carries the
// detail noted last.
Outcome SetDynamicDNS(Request& r) {
  if (cgi::standard(r)) return setdynamicdnsstandard(r);
  ONVIF_DYNAMICDNS_S d{};
  const char* detail = nullptr;
  if (cgi::readvalue(r, "Type") > 0)
    cgi::storetext(r, d.Type);
  else
    detail = kDynamicDNSTypeMissing;
  if (cgi::readvalue(r, "Name") > 0)
    cgi::storetext(r, d.Name);
  else
    detail = kDynamicDNSNameMissing;
  if (cgi::readvalue(r, "TTL") < 1) return invaliddata(r, cgi::standardfault::kMissingArgument, kDynamicDNSTTLMissing);
  cgi::storetext(r, d.TTL);
  if (detail != nullptr) return invaliddata(r, cgi::standardfault::kMissingArgument, detail);
  KV_SetDynamicDNS(&d);
  copyfield(r.response, kSetDynamicDNSResponse);
  return Outcome::respond;
}

// ---- network interfaces --------------------------------------------------------

Outcome GetNetworkInterfaces(Request& r) {
  ONVIF_NETWORK_INTERFACE_S n{};
  KV_GetNetworkInterfaces(&n);
  if (cgi::standard(r)) {
    const char* admin = fieldstr(n.AdminSettings.Duplex);
    const char* oper = fieldstr(n.OperSettings.Duplex);
    if (*admin != 0 && *oper != 0)
      soapxml::formatinto(r.fragment, sizeof r.fragment, kInterfaceLinkStandard, xsbool(n.AdminSettings.AutoNegotiation),
                          static_cast<int>(n.AdminSettings.Speed), admin, xsbool(n.OperSettings.AutoNegotiation),
                          static_cast<int>(n.OperSettings.Speed), oper, static_cast<int>(n.Link.InterfaceType));
    soapxml::formatinto(r.response, sizeof r.response, kGetNetworkInterfacesStandard, fieldstr(n.token),
                        xsbool(n.Enabled), fieldstr(n.Info.Name), fieldstr(n.Info.HwAddress),
                        static_cast<int>(n.Info.MTU), r.fragment, xsbool(n.IPv4.Enabled),
                        fieldstr(n.IPv4.Manual.Address), n.IPv4.Manual.PrefixLength,
                        fieldstr(n.IPv4.LinkLocal.Address), n.IPv4.LinkLocal.PrefixLength,
                        fieldstr(n.IPv4.FromDHCP.Address), n.IPv4.FromDHCP.PrefixLength, xsbool(n.IPv4.DHCP));
    return Outcome::respond;
  }

  // Cut the IPv6 element out of the template: its content as the extractor
  // finds it in the template itself, then the whole element by replaceall.
  constexpr int kIPv6Capacity = 1024;
  static_assert(kIPv6Capacity <= sizeof r.scratch);
  const char* tmpl = kGetNetworkInterfacesCut;  // should the cut find nothing
  if (soapxml::getxmlvalue(kGetNetworkInterfacesTemplate, nullptr, "IPv6", r.scratch, kIPv6Capacity) >= 0 &&
      soapxml::formatinto(r.fragment, sizeof r.fragment, "<tt:IPv6>%-s</tt:IPv6>", r.scratch) > 0) {
    soapxml::replaceall(kGetNetworkInterfacesTemplate, r.work, sizeof r.work, r.fragment, "");
    tmpl = r.work;
  }
  const char* token = fieldstr(n.token);
  soapxml::formatinto(r.response, sizeof r.response, tmpl, token, token, n.Enabled, fieldstr(n.Info.Name),
                      fieldstr(n.Info.HwAddress), static_cast<int>(n.Info.MTU),
                      static_cast<int>(n.AdminSettings.AutoNegotiation), static_cast<int>(n.AdminSettings.Speed),
                      fieldstr(n.AdminSettings.Duplex), static_cast<int>(n.OperSettings.AutoNegotiation),
                      static_cast<int>(n.OperSettings.Speed), fieldstr(n.OperSettings.Duplex),
                      static_cast<int>(n.Link.InterfaceType), static_cast<int>(n.IPv4.Enabled),
                      static_cast<int>(n.IPv4.DHCP), fieldstr(n.IPv4.Manual.Address), n.IPv4.Manual.PrefixLength,
                      fieldstr(n.IPv4.LinkLocal.Address), n.IPv4.LinkLocal.PrefixLength,
                      fieldstr(n.IPv4.FromDHCP.Address), n.IPv4.FromDHCP.PrefixLength);
  return Outcome::respond;
}

Outcome SetNetworkInterfaces(Request& r) {
  const ONVIF_NETWORK_INTERFACE_S n{};  // nothing is read from the request
  const int rebootneeded = KV_SetNetworkInterfaces(&n);
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response, kSetNetworkInterfacesStandard, xsbool(rebootneeded));
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kSetNetworkInterfacesResponse, rebootneeded);
  return Outcome::respond;
}

// ---- protocols -------------------------------------------------------------

// Only the first Name, Enabled and Port are read: one protocol per request.
Outcome SetNetworkProtocols(Request& r) {
  ONVIF_NETWORK_PROTOCOL_S p{};
  // The fault of the standard form: a missing value, else a refused name.
  const cgi::Fault* bad = nullptr;
  if (cgi::readvalue(r, "Name") < 1)
    bad = &cgi::standardfault::kMissingArgument;
  else if (std::strstr(r.valuebuf, "HTTP") != nullptr || std::strstr(r.valuebuf, "RTSP") != nullptr)
    cgi::storetext(r, p.Name);
  else
    bad = &cgi::standardfault::kServiceNotSupported;
  if (cgi::readvalue(r, "Enabled") > 0)
    p.Enabled = cgi::atoisat(r.valuebuf);
  else
    bad = &cgi::standardfault::kMissingArgument;
  if (cgi::readvalue(r, "Port") < 1)
    return invaliddata(r, cgi::standardfault::kMissingArgument, kNetworkProtocolsInvalid);
  p.Port = cgi::atoisat(r.valuebuf);
  if (bad != nullptr) return invaliddata(r, *bad, kNetworkProtocolsInvalid);
  KV_SetNetworkProtocols(&p);
  copyfield(r.response, kSetNetworkProtocolsResponse);
  return Outcome::respond;
}

Outcome GetNetworkProtocols(Request& r) {
  ONVIF_NETWORK_PROTOCOL_S p{};
  KV_GetNetworkProtocols(&p);
  if (cgi::standard(r)) {
    const char* name = fieldstr(p.Name);
    if (*name != 0)
      soapxml::formatinto(r.fragment, sizeof r.fragment, kNetworkProtocolStandard, name, xsbool(p.Enabled),
                          static_cast<int>(p.Port));
    soapxml::formatinto(r.response, sizeof r.response, kGetNetworkProtocolsStandard, r.fragment);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetNetworkProtocolsResponse, fieldstr(p.Name),
                      static_cast<int>(p.Enabled), static_cast<int>(p.Port));
  return Outcome::respond;
}

// ---- default gateway -------------------------------------------------------

Outcome GetNetworkDefaultGateway(Request& r) {
  ONVIF_NETWORK_GATEWAY_S g{};
  KV_GetNetworkDefaultGateway(&g);
  soapxml::formatinto(r.response, sizeof r.response, kGetNetworkDefaultGatewayResponse, fieldstr(g.IPv4Address),
                      fieldstr(g.IPv6Address));
  return Outcome::respond;
}

Outcome SetNetworkDefaultGateway(Request& r) {
  ONVIF_NETWORK_GATEWAY_S g{};
  if (cgi::readvalue(r, "IPv4Address") > 0) cgi::storetext(r, g.IPv4Address);
  if (cgi::readvalue(r, "IPv6Address") > 0) cgi::storetext(r, g.IPv6Address);
  KV_SetNetworkDefaultGateway(&g);
  copyfield(r.response, kSetNetworkDefaultGatewayResponse);
  return Outcome::respond;
}

// ---- zero configuration ------------------------------------------------------

Outcome GetZeroConfiguration(Request& r) {
  ONVIF_ZERO_CONFIGURATION_S z{};
  KV_GetZeroConfiguration(&z);
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response, kGetZeroConfigurationStandard, fieldstr(z.InterfaceToken),
                        xsbool(z.Enabled), fieldstr(z.Addresses));
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetZeroConfigurationResponse, fieldstr(z.InterfaceToken),
                      z.Enabled, fieldstr(z.Addresses));
  return Outcome::respond;
}

Outcome SetZeroConfiguration(Request& r) {
  ONVIF_ZERO_CONFIGURATION_S z{};
  if (cgi::readvalue(r, "InterfaceToken") > 0) cgi::storetext(r, z.InterfaceToken);
  if (cgi::readvalue(r, "Enabled") > 0) z.Enabled = static_cast<std::uint8_t>(cgi::atoisat(r.valuebuf));
  KV_SetZeroConfiguration(&z);
  copyfield(r.response, kSetZeroConfigurationResponse);
  return Outcome::respond;
}

// ---- IP address filters ------------------------------------------------------

Outcome GetIPAddressFilter(Request& r) {
  ONVIF_IPADDRESS_FILTER_S f{};
  KV_GetIPAddressFilter(&f);
  if (cgi::standard(r)) {
    const char* type = fieldstr(f.Type);
    soapxml::formatinto(r.response, sizeof r.response, kGetIPAddressFilterStandard, *type != 0 ? type : "Deny",
                        fieldstr(f.IPv4Address.Address), f.IPv4Address.PrefixLength, fieldstr(f.IPv6Address.Address),
                        static_cast<int>(f.IPv6Address.PrefixLength));
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetIPAddressFilterResponse, fieldstr(f.Type),
                      fieldstr(f.IPv4Address.Address), f.IPv4Address.PrefixLength, fieldstr(f.IPv6Address.Address),
                      static_cast<int>(f.IPv6Address.PrefixLength));
  return Outcome::respond;
}

namespace {
// Set, Add and Remove send the filter of the request with their own command
// and answer their empty response.
Outcome sendfilter(Request& r, int (*send)(const ONVIF_IPADDRESS_FILTER_S*), const char* response) {
  ONVIF_IPADDRESS_FILTER_S f;
  readfilter(r, &f);
  send(&f);
  copyfield(r.response, response);
  return Outcome::respond;
}
}  // namespace

Outcome SetIPAddressFilter(Request& r) {
  return sendfilter(r, KV_SetIPAddressFilter, kSetIPAddressFilterResponse);
}

Outcome AddIPAddressFilter(Request& r) {
  return sendfilter(r, KV_AddIPAddressFilter, kAddIPAddressFilterResponse);
}

Outcome RemoveIPAddressFilter(Request& r) {
  return sendfilter(r, KV_RemoveIPAddressFilter, kRemoveIPAddressFilterResponse);
}

}  // namespace device
