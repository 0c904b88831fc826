// The services of the device: GetServices, and the GetServiceCapabilities of
// the device, media, PTZ, imaging and event services, all built from the
// capability record.  Every service is reached at the device's address (one
// path serves them all).  Only the standard form answers them; the specified
// form gives the answer to an unknown operation, as it always has.
#include "cgi/address.h"
#include "cgi/dispatch.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "runtime/eventstore.h"
#include "services/device/device.h"
#include "services/device/standard.h"
#include "services/deviceio/deviceio.h"
#include "services/media2/media2.h"
#include "services/media/snapshot.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

// The capabilities of each service, as the element its GetServiceCapabilities
// answers with.
constexpr const char kDeviceCapabilities[] =
    "<tds:Capabilities>"
    "<tds:Network IPFilter=\"%s\" ZeroConfiguration=\"%s\" IPVersion6=\"%s\" DynDNS=\"%s\"/>"
    "<tds:Security TLS1.1=\"%s\" TLS1.2=\"%s\" OnboardKeyGeneration=\"%s\" AccessPolicyConfig=\"%s\""
    " X.509Token=\"%s\" SAMLToken=\"%s\" KerberosToken=\"%s\" RELToken=\"%s\"/>"
    "<tds:System DiscoveryResolve=\"%s\" DiscoveryBye=\"%s\" RemoteDiscovery=\"%s\" SystemBackup=\"%s\""
    " SystemLogging=\"%s\"/>"
    "</tds:Capabilities>";
constexpr const char kMediaCapabilities[] =
    "<trt:Capabilities SnapshotUri=\"%s\"><trt:ProfileCapabilities/>"
    "<trt:StreamingCapabilities RTPMulticast=\"%s\" RTP_TCP=\"%s\" RTP_RTSP_TCP=\"%s\"/></trt:Capabilities>";
constexpr const char kPTZCapabilities[] = "<tptz:Capabilities/>";
constexpr const char kImagingCapabilities[] = "<timg:Capabilities/>";
// The event service as built: pull points and push subscriptions from the
// event store (runtime/eventstore.h), without subscription policies or
// pausing.
constexpr const char kEventCapabilities[] =
    "<tev:Capabilities WSSubscriptionPolicySupport=\"false\" WSPullPointSupport=\"true\""
    " WSPausableSubscriptionManagerInterfaceSupport=\"false\" MaxNotificationProducers=\"%d\""
    " MaxPullPoints=\"%d\"/>";

enum class Service { device, media, ptz, imaging, events, media2, deviceio };

// Appends the capabilities element of one service.
bool putcapabilities(soapxml::Writer& w, Service s, const ONVIF_CAPABILITIES_S& c) {
  switch (s) {
    case Service::device:
      return w.printf(kDeviceCapabilities, xsbool(c.Network.IPFilter), xsbool(c.Network.ZeroConfiguration),
                      xsbool(c.Network.IPVersion6), xsbool(c.Network.DynDNS), xsbool(c.Security.TLS1_1),
                      xsbool(c.Security.TLS1_2), xsbool(c.Security.OnboardKeyGeneration),
                      xsbool(c.Security.AccessPolicyConfig), xsbool(c.Security.X509Token),
                      xsbool(c.Security.SAMLToken), xsbool(c.Security.KerberosToken), xsbool(c.Security.RELToken),
                      xsbool(c.System.DiscoveryResolve), xsbool(c.System.DiscoveryBye),
                      xsbool(c.System.RemoteDiscovery), xsbool(c.System.SystemBackup),
                      xsbool(c.System.SystemLogging));
    case Service::media:
      return w.printf(kMediaCapabilities, xsbool(media::hassnapshot()), xsbool(c.Media.RTPMulticast), xsbool(c.Media.RTP_TCP),
                      xsbool(c.Media.RTP_RTSP_TCP));
    case Service::ptz:
      return w.put(kPTZCapabilities);
    case Service::imaging:
      return w.put(kImagingCapabilities);
    case Service::events:
      return w.printf(kEventCapabilities, runtime::kMaxSubscriptions, runtime::kMaxSubscriptions);
    case Service::media2:
      return media2::printcapabilities(w, c);
    case Service::deviceio:
      return deviceio::printcapabilities(w, c);
  }
  return false;
}

struct ServiceEntry {
  Service service;
  const char* ns;  // the namespace of the service's WSDL
};

constexpr ServiceEntry kServices[] = {
    {Service::device, NS_ONVIF_DEVICE},   {Service::media, NS_ONVIF_MEDIA},    {Service::ptz, NS_ONVIF_PTZ20},
    {Service::imaging, NS_ONVIF_IMAGING20}, {Service::events, NS_ONVIF_EVENTS},
    {Service::media2, NS_ONVIF_MEDIA20},  {Service::deviceio, NS_ONVIF_DEVICEIO},
};

constexpr const char kServiceHead[] =
    "<tds:Service><tds:Namespace>%s</tds:Namespace>"
    "<tds:XAddr>%s</tds:XAddr>";
constexpr const char kServiceTail[] =
    "<tds:Version><tt:Major>%d</tt:Major><tt:Minor>%d</tt:Minor></tds:Version></tds:Service>";

constexpr const char kGetServicesStandard[] =
    ENVELOPE_SERVICES SOAP_BODY_START "<tds:GetServicesResponse>%-s</tds:GetServicesResponse>" SOAP_END CRLF;

constexpr const char kDeviceServiceCapabilitiesStandard[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:GetServiceCapabilitiesResponse>%-s</tds:GetServiceCapabilitiesResponse>" SOAP_END CRLF;
constexpr const char kMediaServiceCapabilitiesStandard[] =
    ENVELOPE_TRT SOAP_BODY_START
    "<trt:GetServiceCapabilitiesResponse>%-s</trt:GetServiceCapabilitiesResponse>" SOAP_END CRLF;
constexpr const char kPTZServiceCapabilitiesStandard[] =
    ENVELOPE_TPTZ20 SOAP_BODY_START
    "<tptz:GetServiceCapabilitiesResponse>%-s</tptz:GetServiceCapabilitiesResponse>" SOAP_END CRLF;
constexpr const char kImagingServiceCapabilitiesStandard[] =
    ENVELOPE_TIMG20 SOAP_BODY_START
    "<timg:GetServiceCapabilitiesResponse>%-s</timg:GetServiceCapabilitiesResponse>" SOAP_END CRLF;
constexpr const char kEventServiceCapabilitiesStandard[] =
    ENVELOPE_TEV SOAP_BODY_START
    "<tev:GetServiceCapabilitiesResponse>%-s</tev:GetServiceCapabilitiesResponse>" SOAP_END CRLF;

// One service's GetServiceCapabilities: the capability record, then its
// element in the service's own response.
Outcome servicecapabilities(Request& r, Service s, const char* response) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  ONVIF_CAPABILITIES_S c{};
  KV_GetCapabilities(&c);
  soapxml::Writer fragment(r.fragment);
  putcapabilities(fragment, s, c);
  soapxml::formatinto(r.response, sizeof r.response, response, r.fragment);
  return Outcome::respond;
}

// IncludeCapability is an xs:boolean.
bool includecapability(Request& r) {
  if (cgi::readvalue(r, "IncludeCapability") < 1) return false;
  return std::string_view(r.valuebuf) == "true" || std::string_view(r.valuebuf) == "1";
}

}  // namespace

Outcome GetServices(Request& r) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  const bool capabilities = includecapability(r);
  ONVIF_CAPABILITIES_S c{};
  KV_GetCapabilities(&c);
  char address[cgi::kAddressSize];
  cgi::deviceaddress(cgi::requestorigin(), fieldstr(c.Device.XAddr), cgi::kServicePath, address, sizeof address);
  const int major = static_cast<int>(c.System.SupportedVersions.Major);
  const int minor = static_cast<int>(c.System.SupportedVersions.Minor);
  soapxml::Writer list(r.fragment);
  for (const ServiceEntry& e : kServices) {
    list.printf(kServiceHead, e.ns, address);
    if (capabilities) {
      list.put("<tds:Capabilities>");
      putcapabilities(list, e.service, c);
      list.put("</tds:Capabilities>");
    }
    list.printf(kServiceTail, major, minor);
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetServicesStandard, r.fragment);
  return Outcome::respond;
}

Outcome GetServiceCapabilities(Request& r) {
  return servicecapabilities(r, Service::device, kDeviceServiceCapabilitiesStandard);
}

Outcome GetMediaServiceCapabilities(Request& r) {
  return servicecapabilities(r, Service::media, kMediaServiceCapabilitiesStandard);
}

Outcome GetPTZServiceCapabilities(Request& r) {
  return servicecapabilities(r, Service::ptz, kPTZServiceCapabilitiesStandard);
}

Outcome GetImagingServiceCapabilities(Request& r) {
  return servicecapabilities(r, Service::imaging, kImagingServiceCapabilitiesStandard);
}

Outcome GetEventServiceCapabilities(Request& r) {
  return servicecapabilities(r, Service::events, kEventServiceCapabilitiesStandard);
}

}  // namespace device
