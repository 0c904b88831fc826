#include "discoveryd/match.h"

#include "soapxml/namespaces.h"

namespace discovery {

namespace {

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalnocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

struct Uri {
  std::string_view scheme, authority, path;
};

// scheme ":" ["//" authority] path; false without a scheme.
bool splituri(std::string_view s, Uri* u) {
  const std::size_t colon = s.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  u->scheme = s.substr(0, colon);
  std::string_view rest = s.substr(colon + 1);
  u->authority = {};
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    u->authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  u->path = rest;
  return true;
}

// The next "/"-separated segment of path from *pos; false at the end.
bool nextsegment(std::string_view path, std::size_t* pos, std::string_view* seg) {
  if (*pos >= path.size()) return false;
  if (path[*pos] == '/') ++*pos;
  const std::size_t end = path.find('/', *pos);
  *seg = path.substr(*pos, end == std::string_view::npos ? std::string_view::npos : end - *pos);
  *pos = end == std::string_view::npos ? path.size() : end;
  return true;
}

}  // namespace

bool typesmatch(const Message& probe) {
  if (probe.toomanytypes) return false;
  for (int i = 0; i < probe.ntypes; ++i) {
    const QName& q = probe.types[i];
    const bool nvt = q.ns == NS_ONVIF_NETWORK_WSDL && q.local == "NetworkVideoTransmitter";
    const bool device = q.ns == NS_ONVIF_DEVICE && q.local == "Device";
    if (!nvt && !device) return false;
  }
  return true;
}

ScopeRule scoperule(std::string_view matchby) {
  if (matchby.empty() || matchby == WSD_MATCH_RFC3986 || matchby == WSD_MATCH_RFC2396) return ScopeRule::kRfc3986;
  if (matchby == WSD_MATCH_STRCMP0) return ScopeRule::kStrcmp0;
  return ScopeRule::kUnknown;
}

bool scopematches(ScopeRule rule, std::string_view probe, std::string_view device) {
  if (rule == ScopeRule::kStrcmp0) return probe == device;
  if (rule != ScopeRule::kRfc3986) return false;
  Uri p, d;
  if (!splituri(probe, &p) || !splituri(device, &d)) return false;
  if (!equalnocase(p.scheme, d.scheme) || !equalnocase(p.authority, d.authority)) return false;
  std::string_view ppath = p.path;
  if (!ppath.empty() && ppath.back() == '/') ppath.remove_suffix(1);
  std::size_t pi = 0, di = 0;
  std::string_view ps, ds;
  while (nextsegment(ppath, &pi, &ps)) {
    if (!nextsegment(d.path, &di, &ds) || ps != ds) return false;
  }
  return true;
}

bool scopesmatch(const Message& probe, ScopeList device) {
  const ScopeRule rule = scoperule(probe.matchby);
  // A rule this device does not support matches nothing, even for an
  // empty list.
  if (probe.hasscopes && rule == ScopeRule::kUnknown) return false;
  const std::string_view list = probe.scopes;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && isspace(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !isspace(list[i])) ++i;
    if (i == start) break;
    const std::string_view scope = list.substr(start, i - start);
    bool found = false;
    for (int k = 0; k < device.count && !found; ++k) found = scopematches(rule, scope, device.items[k]);
    if (!found) return false;
  }
  return true;
}

}  // namespace discovery
