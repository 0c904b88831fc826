// Discovery modes and discovery-proxy addresses.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/device.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kGetDiscoveryModeResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetDiscoveryModeResponse><tt:DiscoveryMode>%s</tt:DiscoveryMode></tds:GetDiscoveryModeResponse>" SOAP_END;
constexpr const char kGetDiscoveryModeStandard[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:GetDiscoveryModeResponse><tds:DiscoveryMode>%s</tds:DiscoveryMode></tds:GetDiscoveryModeResponse>" SOAP_END
    CRLF;
// The empty set answers in both forms (valid as it is).
constexpr const char kSetDiscoveryModeResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:SetDiscoveryModeResponse></tds:SetDiscoveryModeResponse>" SOAP_END;
constexpr const char kGetRemoteDiscoveryModeResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetRemoteDiscoveryModeResponse><tt:GetRemoteDiscoveryMode>%s</tt:GetRemoteDiscoveryMode>"
    "</tds:GetRemoteDiscoveryModeResponse>" SOAP_END;
constexpr const char kGetRemoteDiscoveryModeStandard[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:GetRemoteDiscoveryModeResponse><tds:RemoteDiscoveryMode>%s</tds:RemoteDiscoveryMode>"
    "</tds:GetRemoteDiscoveryModeResponse>" SOAP_END CRLF;
constexpr const char kSetRemoteDiscoveryModeResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:SetRemoteDiscoveryModeResponse></tds:SetRemoteDiscoveryModeResponse>" SOAP_END;

constexpr const char kGetDPAddressesResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetDPAddressesResponse><tds:DPAddress><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address>"
    "<tt:IPv6Address>%s</tt:IPv6Address><tt:DNSname>%s</tt:DNSname></tds:DPAddress></tds:GetDPAddressesResponse>"
    SOAP_END CRLF;
// DPAddress is optional and its Type required: an address without a type is
// left out.
constexpr const char kGetDPAddressesStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START "<tds:GetDPAddressesResponse>%-s</tds:GetDPAddressesResponse>" SOAP_END CRLF;
constexpr const char kDPAddressStandard[] =
    "<tds:DPAddress><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address><tt:IPv6Address>%s</tt:IPv6Address>"
    "<tt:DNSname>%s</tt:DNSname></tds:DPAddress>";
constexpr const char kSetDPAddressesResponse[] =
    ENVELOPE_TDS SOAP_BODY_START "<tds:SetDPAddressesResponse></tds:SetDPAddressesResponse>" SOAP_END CRLF;

// The mode is a required enumeration: an empty one is given as
// NonDiscoverable, which is what the device is (it answers no probes).
const char* discoverymode(const char* mode) { return *mode != 0 ? mode : "NonDiscoverable"; }

}  // namespace

Outcome GetDiscoveryMode(Request& r) {
  KV_GetDiscoveryMode(r.smallscratch);
  const char* mode = soapxml::fieldstr(r.smallscratch);
  if (cgi::standard(r))
    soapxml::formatinto(r.response, sizeof r.response, kGetDiscoveryModeStandard, discoverymode(mode));
  else
    soapxml::formatinto(r.response, sizeof r.response, kGetDiscoveryModeResponse, mode);
  return Outcome::respond;
}

Outcome GetRemoteDiscoveryMode(Request& r) {
  KV_GetRemoteDiscoveryMode(r.smallscratch);
  const char* mode = soapxml::fieldstr(r.smallscratch);
  if (cgi::standard(r))
    soapxml::formatinto(r.response, sizeof r.response, kGetRemoteDiscoveryModeStandard, discoverymode(mode));
  else
    soapxml::formatinto(r.response, sizeof r.response, kGetRemoteDiscoveryModeResponse, mode);
  return Outcome::respond;
}

Outcome SetDiscoveryMode(Request& r) {
  if (cgi::readvalue(r, "DiscoveryMode") < 1) return cgi::faultordefault(r, cgi::standardfault::kMissingArgument);
  KV_SetDiscoveryMode(r.valuebuf);
  soapxml::copyfield(r.response, kSetDiscoveryModeResponse);
  return Outcome::respond;
}

Outcome SetRemoteDiscoveryMode(Request& r) {
  // The schema names the value RemoteDiscoveryMode; the standard form reads
  // that name, then the camera's own.
  if (!(cgi::standard(r) && cgi::readvalue(r, "RemoteDiscoveryMode") > 0) && cgi::readvalue(r, "DiscoveryMode") < 1)
    return cgi::faultordefault(r, cgi::standardfault::kMissingArgument);
  KV_SetRemoteDiscoveryMode(r.valuebuf);
  soapxml::copyfield(r.response, kSetRemoteDiscoveryModeResponse);
  return Outcome::respond;
}

Outcome GetDPAddresses(Request& r) {
  ONVIF_DP_ADDRESSES_S dp{};
  KV_GetDPAddresses(&dp);
  if (cgi::standard(r)) {
    const char* type = soapxml::fieldstr(dp.Type);
    if (*type != 0)
      soapxml::formatinto(r.fragment, sizeof r.fragment, kDPAddressStandard, type, soapxml::fieldstr(dp.IPv4Address),
                          soapxml::fieldstr(dp.IPv6Address), soapxml::fieldstr(dp.DNSname));
    soapxml::formatinto(r.response, sizeof r.response, kGetDPAddressesStandard, r.fragment);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetDPAddressesResponse, soapxml::fieldstr(dp.Type),
                      soapxml::fieldstr(dp.IPv4Address), soapxml::fieldstr(dp.IPv6Address),
                      soapxml::fieldstr(dp.DNSname));
  return Outcome::respond;
}

Outcome SetDPAddresses(Request& r) {
  ONVIF_DP_ADDRESSES_S dp{};
  if (cgi::readvalue(r, "Type") > 0) cgi::storetext(r, dp.Type);
  if (cgi::readvalue(r, "IPv4Address") > 0) cgi::storetext(r, dp.IPv4Address);
  if (cgi::readvalue(r, "IPv6Address") > 0) cgi::storetext(r, dp.IPv6Address);
  if (cgi::readvalue(r, "DNSname") > 0) cgi::storetext(r, dp.DNSname);
  KV_SetDPAddresses(&dp);
  soapxml::copyfield(r.response, kSetDPAddressesResponse);
  return Outcome::respond;
}

}  // namespace device
