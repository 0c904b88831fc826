// Capabilities, WSDL URL and device information.
#include <cstring>

#include "cgi/address.h"
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/device.h"
#include "services/device/settings.h"
#include "services/device/standard.h"
#include "services/deviceio/deviceio.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;

// Every service is reached at the same path; only the host differs
// (cgi/address.h writes the whole address).
#define XADDR "<xs:XAddr>%s</xs:XAddr>"

constexpr const char kGetCapabilitiesResponse[] =
    ENVELOPE_TDS_XSONVIF SOAP_BODY_START
    "<tds:GetCapabilitiesResponse><tds:Capabilities>"
    "<xs:Analytics>" XADDR
    "<xs:RuleSupport>%d</xs:RuleSupport>"
    "<xs:AnalyticsModuleSupport>%d</xs:AnalyticsModuleSupport>"
    "</xs:Analytics>"
    "<xs:Device>" XADDR
    "<xs:Network>"
    "<xs:IPFilter>%d</xs:IPFilter>"
    "<xs:ZeroConfiguration>%d</xs:ZeroConfiguration>"
    "<xs:IPVersion6>%d</xs:IPVersion6>"
    "<xs:DynDNS>%d</xs:DynDNS>"
    "</xs:Network>"
    "<xs:System>"
    "<xs:DiscoveryResolve>%d</xs:DiscoveryResolve>"
    "<xs:DiscoveryBye>%d</xs:DiscoveryBye>"
    "<xs:RemoteDiscovery>%d</xs:RemoteDiscovery>"
    "<xs:SystemBackup>%d</xs:SystemBackup>"
    "<xs:SystemLogging>%d</xs:SystemLogging>"
    "<xs:FirmwareUpgrade>%d</xs:FirmwareUpgrade>"
    "<xs:SupportedVersions><xs:Major>%d</xs:Major><xs:Minor>%d</xs:Minor></xs:SupportedVersions>"
    "</xs:System>"
    "<xs:IO>"
    "<xs:InputConnectors>%d</xs:InputConnectors>"
    "<xs:RelayOutputs>%d</xs:RelayOutputs>"
    "</xs:IO>"
    "<xs:Security>"
    "<xs:TLS1.1>%d</xs:TLS1.1>"
    "<xs:TLS1.2>%d</xs:TLS1.2>"
    "<xs:OnboardKeyGeneration>%d</xs:OnboardKeyGeneration>"
    "<xs:AccessPolicyConfig>%d</xs:AccessPolicyConfig>"
    "<xs:X.509Token>%d</xs:X.509Token>"
    "<xs:SAMLToken>%d</xs:SAMLToken>"
    "<xs:KerberosToken>%d</xs:KerberosToken>"
    "<xs:RELToken>%d</xs:RELToken>"
    "</xs:Security>"
    "</xs:Device>"
    "<xs:Events>" XADDR
    "<xs:WSSubscriptionPolicySupport>%d</xs:WSSubscriptionPolicySupport>"
    "<xs:WSPullPointSupport>%d</xs:WSPullPointSupport>"
    "<xs:WSPausableSubscriptionManagerInterfaceSupport>%d</xs:WSPausableSubscriptionManagerInterfaceSupport>"
    "</xs:Events>"
    "<xs:Imaging>" XADDR "</xs:Imaging>"
    "<xs:Media>" XADDR
    "<xs:StreamingCapabilities>"
    "<xs:RTPMulticast>%d</xs:RTPMulticast>"
    "<xs:RTP_TCP>%d</xs:RTP_TCP>"
    "<xs:RTP_RTSP_TCP>%d</xs:RTP_RTSP_TCP>"
    "</xs:StreamingCapabilities>"
    "</xs:Media>"
    "</tds:Capabilities></tds:GetCapabilitiesResponse>" SOAP_END CRLF;

// The same capabilities as the schema has them: flags as xs:boolean, and the
// PTZ service named with the Device host's address.
#define TT_XADDR "<tt:XAddr>%s</tt:XAddr>"
constexpr const char kGetCapabilitiesStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetCapabilitiesResponse><tds:Capabilities>"
    "<tt:Analytics>" TT_XADDR
    "<tt:RuleSupport>%s</tt:RuleSupport>"
    "<tt:AnalyticsModuleSupport>%s</tt:AnalyticsModuleSupport>"
    "</tt:Analytics>"
    "<tt:Device>" TT_XADDR
    "<tt:Network>"
    "<tt:IPFilter>%s</tt:IPFilter>"
    "<tt:ZeroConfiguration>%s</tt:ZeroConfiguration>"
    "<tt:IPVersion6>%s</tt:IPVersion6>"
    "<tt:DynDNS>%s</tt:DynDNS>"
    "</tt:Network>"
    "<tt:System>"
    "<tt:DiscoveryResolve>%s</tt:DiscoveryResolve>"
    "<tt:DiscoveryBye>%s</tt:DiscoveryBye>"
    "<tt:RemoteDiscovery>%s</tt:RemoteDiscovery>"
    "<tt:SystemBackup>%s</tt:SystemBackup>"
    "<tt:SystemLogging>%s</tt:SystemLogging>"
    "<tt:FirmwareUpgrade>%s</tt:FirmwareUpgrade>"
    "<tt:SupportedVersions><tt:Major>%d</tt:Major><tt:Minor>%d</tt:Minor></tt:SupportedVersions>"
    "</tt:System>"
    "<tt:IO>"
    "<tt:InputConnectors>%d</tt:InputConnectors>"
    "<tt:RelayOutputs>%d</tt:RelayOutputs>"
    "</tt:IO>"
    "<tt:Security>"
    "<tt:TLS1.1>%s</tt:TLS1.1>"
    "<tt:TLS1.2>%s</tt:TLS1.2>"
    "<tt:OnboardKeyGeneration>%s</tt:OnboardKeyGeneration>"
    "<tt:AccessPolicyConfig>%s</tt:AccessPolicyConfig>"
    "<tt:X.509Token>%s</tt:X.509Token>"
    "<tt:SAMLToken>%s</tt:SAMLToken>"
    "<tt:KerberosToken>%s</tt:KerberosToken>"
    "<tt:RELToken>%s</tt:RELToken>"
    "</tt:Security>"
    "</tt:Device>"
    "<tt:Events>" TT_XADDR
    "<tt:WSSubscriptionPolicySupport>%s</tt:WSSubscriptionPolicySupport>"
    "<tt:WSPullPointSupport>%s</tt:WSPullPointSupport>"
    "<tt:WSPausableSubscriptionManagerInterfaceSupport>%s</tt:WSPausableSubscriptionManagerInterfaceSupport>"
    "</tt:Events>"
    "<tt:Imaging>" TT_XADDR "</tt:Imaging>"
    "<tt:Media>" TT_XADDR
    "<tt:StreamingCapabilities>"
    "<tt:RTPMulticast>%s</tt:RTPMulticast>"
    "<tt:RTP_TCP>%s</tt:RTP_TCP>"
    "<tt:RTP_RTSP_TCP>%s</tt:RTP_RTSP_TCP>"
    "</tt:StreamingCapabilities>"
    "</tt:Media>"
    "<tt:PTZ>" TT_XADDR "</tt:PTZ>"
    "<tt:Extension><tt:DeviceIO>" TT_XADDR
    "<tt:VideoSources>%d</tt:VideoSources><tt:VideoOutputs>0</tt:VideoOutputs>"
    "<tt:AudioSources>%d</tt:AudioSources><tt:AudioOutputs>0</tt:AudioOutputs>"
    "<tt:RelayOutputs>%d</tt:RelayOutputs></tt:DeviceIO></tt:Extension>"
    "</tds:Capabilities></tds:GetCapabilitiesResponse>" SOAP_END CRLF;

#undef TT_XADDR
#undef XADDR

constexpr const char kGetWsdlUrlResponse[] =
    ENVELOPE_TDS SOAP_BODY_START "<tds:GetWsdlUrlResponse><tds:WsdlUrl>%s</tds:WsdlUrl></tds:GetWsdlUrlResponse>" SOAP_END;

constexpr const char kGetDeviceInformationResponse[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:GetDeviceInformationResponse><tds:Manufacturer>%s</tds:Manufacturer><tds:Model>%s</tds:Model>"
    "<tds:FirmwareVersion>%s</tds:FirmwareVersion><tds:SerialNumber>%s</tds:SerialNumber>"
    "<tds:HardwareId>%s</tds:HardwareId></tds:GetDeviceInformationResponse>" SOAP_END CRLF;

// Categories are compared exactly; each one gets the full capability set.
constexpr const char* kCategories[] = {"All", "Device", "Media", "Analytics", "Events", "Imaging", "PTZ"};

bool acceptedcategory(const char* category) {
  for (const char* name : kCategories)
    if (std::strcmp(category, name) == 0) return true;
  return false;
}

// The five service addresses of the record, as this request names them.
struct Addresses {
  char analytics[cgi::kAddressSize];
  char device[cgi::kAddressSize];
  char events[cgi::kAddressSize];
  char imaging[cgi::kAddressSize];
  char media[cgi::kAddressSize];
};

void serviceaddresses(ONVIF_CAPABILITIES_S& c, Addresses& a) {
  using soapxml::fieldstr;
  const cgi::Origin o = cgi::requestorigin();
  cgi::deviceaddress(o, fieldstr(c.Analytics.XAddr), cgi::kServicePath, a.analytics, sizeof a.analytics);
  cgi::deviceaddress(o, fieldstr(c.Device.XAddr), cgi::kServicePath, a.device, sizeof a.device);
  cgi::deviceaddress(o, fieldstr(c.Events.XAddr), cgi::kServicePath, a.events, sizeof a.events);
  cgi::deviceaddress(o, fieldstr(c.Imaging.XAddr), cgi::kServicePath, a.imaging, sizeof a.imaging);
  cgi::deviceaddress(o, fieldstr(c.Media.XAddr), cgi::kServicePath, a.media, sizeof a.media);
}

}  // namespace

Outcome GetCapabilities(Request& r) {
  if (cgi::readvalue(r, "Category") > 0 && !acceptedcategory(r.valuebuf))
    return cgi::fault2(r, cgi::standardfault::kNoSuchService, cgi::subcode::kInvalidArgVal, "InvalidArgs",
                       "missing argument");

  ONVIF_CAPABILITIES_S c{};
  KV_GetCapabilities(&c);
  Addresses a;
  serviceaddresses(c, a);
  if (cgi::standard(r)) {
    const deviceio::Counts io = deviceio::counts(c);
    soapxml::formatinto(
        r.response, sizeof r.response, kGetCapabilitiesStandard, a.analytics,
        xsbool(c.Analytics.RuleSupport), xsbool(c.Analytics.AnalyticsModuleSupport), a.device,
        xsbool(c.Network.IPFilter), xsbool(c.Network.ZeroConfiguration), xsbool(c.Network.IPVersion6),
        xsbool(c.Network.DynDNS), xsbool(c.System.DiscoveryResolve), xsbool(c.System.DiscoveryBye),
        xsbool(c.System.RemoteDiscovery), xsbool(c.System.SystemBackup), xsbool(c.System.SystemLogging),
        xsbool(c.System.FirmwareUpgrade), static_cast<int>(c.System.SupportedVersions.Major),
        static_cast<int>(c.System.SupportedVersions.Minor), static_cast<int>(c.IO.InputConnectors),
        static_cast<int>(c.IO.RelayOutputs), xsbool(c.Security.TLS1_1), xsbool(c.Security.TLS1_2),
        xsbool(c.Security.OnboardKeyGeneration), xsbool(c.Security.AccessPolicyConfig), xsbool(c.Security.X509Token),
        xsbool(c.Security.SAMLToken), xsbool(c.Security.KerberosToken), xsbool(c.Security.RELToken),
        a.events, xsbool(c.Events.WSSubscriptionPolicySupport), xsbool(c.Events.WSPullPointSupport),
        xsbool(c.Events.WSPausableSubscriptionManagerInterfaceSupport), a.imaging,
        a.media, xsbool(c.Media.RTPMulticast), xsbool(c.Media.RTP_TCP), xsbool(c.Media.RTP_RTSP_TCP),
        a.device, a.device, io.videosources, io.audiosources, io.relayoutputs);
    return Outcome::respond;
  }
  soapxml::formatinto(
      r.response, sizeof r.response, kGetCapabilitiesResponse,
      a.analytics, c.Analytics.RuleSupport, c.Analytics.AnalyticsModuleSupport,
      a.device, c.Network.IPFilter, c.Network.ZeroConfiguration, c.Network.IPVersion6,
      c.Network.DynDNS, c.System.DiscoveryResolve, c.System.DiscoveryBye, c.System.RemoteDiscovery,
      c.System.SystemBackup, c.System.SystemLogging, c.System.FirmwareUpgrade,
      static_cast<int>(c.System.SupportedVersions.Major), static_cast<int>(c.System.SupportedVersions.Minor),
      static_cast<int>(c.IO.InputConnectors), static_cast<int>(c.IO.RelayOutputs), c.Security.TLS1_1,
      c.Security.TLS1_2, c.Security.OnboardKeyGeneration, c.Security.AccessPolicyConfig, c.Security.X509Token,
      c.Security.SAMLToken, c.Security.KerberosToken, c.Security.RELToken, a.events,
      c.Events.WSSubscriptionPolicySupport, c.Events.WSPullPointSupport,
      c.Events.WSPausableSubscriptionManagerInterfaceSupport, a.imaging, a.media,
      c.Media.RTPMulticast, c.Media.RTP_TCP, c.Media.RTP_RTSP_TCP);
  return Outcome::respond;
}

Outcome GetWsdlUrl(Request& r) {
  soapxml::Writer w(r.response);
  w.print<kGetWsdlUrlResponse>(kWsdlUrl);
  return Outcome::respond;
}

Outcome GetDeviceInformation(Request& r) {
  ONVIF_DEVICE_INFORMATION_S info{};
  KV_GetDeviceInformation(&info);
  using soapxml::fieldstr;
  soapxml::formatinto(r.response, sizeof r.response, kGetDeviceInformationResponse, fieldstr(info.Manufacturer),
                      fieldstr(info.Model), fieldstr(info.FirmwareVersion), fieldstr(info.SerialNumber),
                      fieldstr(info.HardwareId));
  return Outcome::respond;
}

}  // namespace device
