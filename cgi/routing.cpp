#include "cgi/routing.h"

#include <cstddef>
#include <cstring>

#include "services/device/device.h"
#include "services/events/events.h"
#include "services/imaging/imaging.h"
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
};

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

Handler routedhandler(const Operation& op, std::string_view ns) {
  if (ns.empty()) return op.handler;
  for (const Route& route : kRoutes)
    if (route.operation == op.name && route.ns == ns) return route.handler != nullptr ? route.handler : op.handler;
  return op.handler;
}

}  // namespace cgi
