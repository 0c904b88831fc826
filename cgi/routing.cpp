#include "cgi/routing.h"

#include <cstddef>
#include <cstring>

#include "cgi/faults.h"
#include "services/device/device.h"
#include "services/deviceio/deviceio.h"
#include "services/events/events.h"
#include "services/imaging/imaging.h"
#include "services/media2/media2.h"
#include "soapxml/bodyelement.h"
#include "soapxml/namespaces.h"
#include "soapxml/xmlvalue.h"

namespace cgi {

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct Route {
  std::string_view operation;  // the table entry's name
  std::string_view ns;         // the namespace the operation element is bound to
  Handler handler;             // nullptr: the table entry's own handler
};

constexpr Route kRoutes[] = {
    {"Stop", NS_ONVIF_IMAGING, imaging::Stop},
    {"Stop", NS_ONVIF_IMAGING20, imaging::Stop},
    {"Stop", NS_ONVIF_PTZ, nullptr},
    {"Stop", NS_ONVIF_PTZ20, nullptr},
    {"GetStatus", NS_ONVIF_IMAGING, imaging::GetStatus},
    {"GetStatus", NS_ONVIF_IMAGING20, imaging::GetStatus},
    {"GetStatus", NS_ONVIF_PTZ, nullptr},
    {"GetStatus", NS_ONVIF_PTZ20, nullptr},
    {"SetSynchronizationPoint", NS_ONVIF_EVENTS, events::SetSynchronizationPoint},
    {"SetSynchronizationPoint", NS_ONVIF_MEDIA, nullptr},
    {"GetServiceCapabilities", NS_ONVIF_DEVICE, nullptr},
    {"GetServiceCapabilities", NS_ONVIF_MEDIA, device::GetMediaServiceCapabilities},
    {"GetServiceCapabilities", NS_ONVIF_PTZ, device::GetPTZServiceCapabilities},
    {"GetServiceCapabilities", NS_ONVIF_PTZ20, device::GetPTZServiceCapabilities},
    {"GetServiceCapabilities", NS_ONVIF_IMAGING, device::GetImagingServiceCapabilities},
    {"GetServiceCapabilities", NS_ONVIF_IMAGING20, device::GetImagingServiceCapabilities},
    {"GetServiceCapabilities", NS_ONVIF_EVENTS, device::GetEventServiceCapabilities},
    // The second media service.
    {"GetServiceCapabilities", NS_ONVIF_MEDIA20, media2::GetServiceCapabilities},
    {"GetProfiles", NS_ONVIF_MEDIA20, media2::GetProfiles},
    {"CreateProfile", NS_ONVIF_MEDIA20, media2::CreateProfile},
    {"DeleteProfile", NS_ONVIF_MEDIA20, media2::DeleteProfile},
    {"AddConfiguration", NS_ONVIF_MEDIA20, media2::AddConfiguration},
    {"RemoveConfiguration", NS_ONVIF_MEDIA20, media2::RemoveConfiguration},
    {"GetVideoSourceConfigurations", NS_ONVIF_MEDIA20, media2::GetVideoSourceConfigurations},
    {"SetVideoSourceConfiguration", NS_ONVIF_MEDIA20, media2::SetVideoSourceConfiguration},
    {"GetVideoSourceConfigurationOptions", NS_ONVIF_MEDIA20, media2::GetVideoSourceConfigurationOptions},
    {"GetVideoEncoderConfigurations", NS_ONVIF_MEDIA20, media2::GetVideoEncoderConfigurations},
    {"SetVideoEncoderConfiguration", NS_ONVIF_MEDIA20, media2::SetVideoEncoderConfiguration},
    {"GetVideoEncoderConfigurationOptions", NS_ONVIF_MEDIA20, media2::GetVideoEncoderConfigurationOptions},
    {"GetVideoEncoderInstances", NS_ONVIF_MEDIA20, media2::GetVideoEncoderInstances},
    {"GetAudioSourceConfigurations", NS_ONVIF_MEDIA20, media2::GetAudioSourceConfigurations},
    {"SetAudioSourceConfiguration", NS_ONVIF_MEDIA20, media2::SetAudioSourceConfiguration},
    {"GetAudioSourceConfigurationOptions", NS_ONVIF_MEDIA20, media2::GetAudioSourceConfigurationOptions},
    {"GetAudioEncoderConfigurations", NS_ONVIF_MEDIA20, media2::GetAudioEncoderConfigurations},
    {"SetAudioEncoderConfiguration", NS_ONVIF_MEDIA20, media2::SetAudioEncoderConfiguration},
    {"GetAudioEncoderConfigurationOptions", NS_ONVIF_MEDIA20, media2::GetAudioEncoderConfigurationOptions},
    {"GetStreamUri", NS_ONVIF_MEDIA20, media2::GetStreamUri},
    {"GetSnapshotUri", NS_ONVIF_MEDIA20, media2::GetSnapshotUri},
    {"SetSynchronizationPoint", NS_ONVIF_MEDIA20, media2::SetSynchronizationPoint},
    {"StartMulticastStreaming", NS_ONVIF_MEDIA20, cgi::failnotsupported},
    {"StopMulticastStreaming", NS_ONVIF_MEDIA20, cgi::failnotsupported},
    // The device I/O service; the source configurations it shares names
    // with are not carried out.
    {"GetServiceCapabilities", NS_ONVIF_DEVICEIO, deviceio::GetServiceCapabilities},
    {"GetRelayOutputOptions", NS_ONVIF_DEVICEIO, deviceio::GetRelayOutputOptions},
    {"SetRelayOutputSettings", NS_ONVIF_DEVICEIO, deviceio::SetRelayOutputSettings},
    {"GetVideoSources", NS_ONVIF_DEVICEIO, deviceio::GetVideoSources},
    {"GetAudioSources", NS_ONVIF_DEVICEIO, deviceio::GetAudioSources},
    {"GetVideoOutputs", NS_ONVIF_DEVICEIO, deviceio::GetVideoOutputs},
    {"GetAudioOutputs", NS_ONVIF_DEVICEIO, deviceio::GetAudioOutputs},
    {"GetDigitalInputs", NS_ONVIF_DEVICEIO, deviceio::GetDigitalInputs},
    {"GetSerialPorts", NS_ONVIF_DEVICEIO, deviceio::GetSerialPorts},
    {"GetVideoSourceConfiguration", NS_ONVIF_DEVICEIO, cgi::failnotsupported},
    {"SetVideoSourceConfiguration", NS_ONVIF_DEVICEIO, cgi::failnotsupported},
    {"GetVideoSourceConfigurationOptions", NS_ONVIF_DEVICEIO, cgi::failnotsupported},
    {"GetAudioSourceConfiguration", NS_ONVIF_DEVICEIO, cgi::failnotsupported},
    {"SetAudioSourceConfiguration", NS_ONVIF_DEVICEIO, cgi::failnotsupported},
    {"GetAudioSourceConfigurationOptions", NS_ONVIF_DEVICEIO, cgi::failnotsupported},
};

// The services that only the standard form answers.
constexpr std::string_view kStandardOnly[] = {NS_ONVIF_MEDIA20, NS_ONVIF_DEVICEIO};

// Whether some service reroutes the entry of that name.
bool rerouted(std::string_view name) {
  for (const Route& route : kRoutes)
    if (route.operation == name) return true;
  return false;
}

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The end of a name that starts a tag: a blank, '>' or '/'.
bool endsname(std::string_view text, std::size_t at) {
  return at < text.size() && (isspace(text[at]) || text[at] == '>' || text[at] == '/');
}

// The name of the tag that starts at text[at] ('<'): up to a blank, '>' or
// '/'.
std::string_view tagname(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size() && !endsname(text, i)) ++i;
  return text.substr(at + 1, i - at - 1);
}

// The first start tag named qname, or, when qname is empty, the first start
// tag whose local name is localname whatever its prefix; from its '<'
// through its '>', or empty.
std::string_view findelement(std::string_view text, std::string_view qname, std::string_view localname) {
  for (std::size_t at = text.find('<'); at != npos; at = text.find('<', at + 1)) {
    std::string_view name = tagname(text, at);
    if (name.empty() || name[0] == '/' || name[0] == '?' || name[0] == '!') continue;
    if (qname.empty()) {
      std::size_t colon = name.rfind(':');
      if (name.substr(colon == npos ? 0 : colon + 1) != localname) continue;
    } else if (name != qname) {
      continue;
    }
    std::size_t gt = text.find('>', at);
    if (gt == npos) return {};
    return text.substr(at, gt - at + 1);
  }
  return {};
}

}  // namespace

std::string_view elementnamespace(std::string_view text, std::string_view localname) {
  if (localname.empty() || localname.size() > soapxml::kXmlMaxName) return {};
  // The element named with the prefix in use for the name; failing that
  // (an unprefixed or self-closing element), the first element of that
  // local name.
  char prefix[soapxml::kXmlMaxName + 1];
  char qname[2 * soapxml::kXmlMaxName + 2];
  std::string_view element;
  int plen = soapxml::findnsprefix(text, localname, prefix, sizeof prefix);
  if (plen > 0) {
    std::size_t n = static_cast<std::size_t>(plen);
    std::memcpy(qname, prefix, n);
    qname[n] = ':';
    localname.copy(qname + n + 1, localname.size());
    element = findelement(text, std::string_view(qname, n + 1 + localname.size()), localname);
  }
  if (element.empty()) element = findelement(text, {}, localname);
  if (element.empty()) return {};

  // The declaration that binds the element's prefix, or the default
  // namespace when it has none.
  std::string_view name = tagname(element, 0);
  std::size_t colon = name.rfind(':');
  const std::string_view bound = colon == npos ? std::string_view() : name.substr(0, colon);
  if (bound.size() > soapxml::kXmlMaxName) return {};
  bool found = false;
  std::string_view uri = soapxml::xmlnsdeclaration(element, bound, &found);
  if (found) return uri;

  // Walk back over the tags before the element: the start tags that are not
  // closed again before it enclose it, innermost first.
  std::size_t depth = 0;
  for (std::size_t end = static_cast<std::size_t>(element.data() - text.data()); end > 0;) {
    std::size_t lt = text.rfind('<', end - 1);
    if (lt == npos) break;
    end = lt;
    std::size_t gt = text.find('>', lt);
    std::string_view tag = text.substr(lt, gt - lt + 1);
    if (tag.size() < 2 || tag[1] == '?' || tag[1] == '!') continue;
    if (tag[1] == '/') {
      ++depth;
    } else if (tag[tag.size() - 2] == '/') {
      continue;  // self-closing: a sibling
    } else if (depth > 0) {
      --depth;
    } else {
      uri = soapxml::xmlnsdeclaration(tag, bound, &found);
      if (found) return uri;
    }
  }
  return {};
}

Selection selectoperation(std::string_view text, std::string_view value) {
  Selection s;
  // The value holds the whole envelope unless the pair split left its
  // start tag in the pair's name; then the request text (name and value)
  // holds it, as far as it holds the value.
  soapxml::BodyElement body = soapxml::bodyelement(value);
  if (!body.envelope) body = soapxml::bodyelement(text);
  if (body.envelope) {
    s.envelope = true;
    s.op = exactoperation(body.local);
    s.ns = body.ns;
    return s;
  }
  s.op = findoperation(value);
  if (s.op != nullptr && rerouted(s.op->name)) s.ns = elementnamespace(text, s.op->name);
  return s;
}

Handler routedhandler(const Operation& op, std::string_view ns, Form form) {
  if (ns.empty()) return op.handler;
  if (form != Form::standard)
    for (std::string_view only : kStandardOnly)
      if (ns == only) return op.handler;
  for (const Route& route : kRoutes)
    if (route.operation == op.name && route.ns == ns) return route.handler != nullptr ? route.handler : op.handler;
  return op.handler;
}

}  // namespace cgi
