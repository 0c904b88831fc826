#include "soapxml/xmlvalue.h"

#include <cstring>

#include "soapxml/extent.h"

namespace soapxml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A name with its prefix, in fixed storage.  ok is false when the result
// would be longer than kXmlMaxName; such a name is never found.
struct QName {
  char text[kXmlMaxName + 1];
  std::size_t length = 0;
  bool ok = false;
  std::string_view view() const { return std::string_view(text, length); }
};

// Joins a search text from up to three pieces into buf; false if it does not fit.
bool join(char* buf, std::size_t cap, std::string_view a, std::string_view b, std::string_view c,
          std::string_view* out) {
  std::size_t n = a.size() + b.size() + c.size();
  if (n >= cap) return false;
  // Empty views may carry no pointer at all: copy only what is there.
  if (!a.empty()) std::memcpy(buf, a.data(), a.size());
  if (!b.empty()) std::memcpy(buf + a.size(), b.data(), b.size());
  if (!c.empty()) std::memcpy(buf + a.size() + b.size(), c.data(), c.size());
  buf[n] = 0;
  *out = std::string_view(buf, n);
  return true;
}

QName qualify(std::string_view text, std::string_view local) {
  QName q;
  if (local.size() > kXmlMaxName) return q;
  char prefix[kXmlMaxName + 1];
  int n = findnsprefix(text, local, prefix, sizeof prefix);
  std::string_view joined;
  if (n > 0) {
    if (!join(q.text, sizeof q.text, std::string_view(prefix, static_cast<std::size_t>(n)), ":", local, &joined))
      return q;
  } else if (!join(q.text, sizeof q.text, local, {}, {}, &joined)) {
    return q;
  }
  q.length = joined.size();
  q.ok = true;
  return q;
}

// Attribute fallback: the first "Q=", else the first "Q"; from there the next
// '=' and the next double quote.  Returns the position of that quote.
std::size_t attributequote(std::string_view window, const QName& q) {
  if (!q.ok) return npos;
  char buf[kXmlMaxName + 2];
  std::string_view qeq;
  std::size_t at = npos;
  if (join(buf, sizeof buf, q.view(), "=", {}, &qeq)) at = window.find(qeq);
  if (at == npos) at = window.find(q.view());
  if (at == npos) return npos;
  std::size_t eq = window.find('=', at);
  if (eq == npos) return npos;
  return window.find('"', eq);
}

// The closing tag "</Q>" of q in window at or after from.
std::size_t findclosing(std::string_view window, std::size_t from, const QName& q, std::size_t* taglength) {
  char buf[kXmlMaxName + 4];
  std::string_view tag;
  if (!q.ok || !join(buf, sizeof buf, "</", q.view(), ">", &tag)) return npos;
  *taglength = tag.size();
  return window.find(tag, from);
}

}  // namespace

int findnsprefix(std::string_view text, std::string_view localname, char* out, std::size_t capacity) {
  if (localname.empty() || localname.size() > kXmlMaxName || out == nullptr || capacity == 0) return -1;
  out[0] = 0;
  // The first ":name " in the text, else the first ":name>", else the first
  // ":name=": one pass over the occurrences of ":name" notes the first of
  // each kind.
  char buf[kXmlMaxName + 3];
  std::string_view needle;
  if (!join(buf, sizeof buf, ":", localname, {}, &needle)) return -1;
  std::size_t first[3] = {npos, npos, npos};  // ' ', '>', '='
  for (std::size_t from = text.find(needle); from != npos && first[0] == npos; from = text.find(needle, from + 1)) {
    const std::size_t next = from + needle.size();
    if (next >= text.size()) break;
    const char c = text[next];
    const int kind = c == ' ' ? 0 : c == '>' ? 1 : c == '=' ? 2 : -1;
    if (kind >= 0 && first[kind] == npos) first[kind] = from;
  }
  const std::size_t at = first[0] != npos ? first[0] : first[1] != npos ? first[1] : first[2];
  if (at == npos) return -1;
  std::string_view before = text.substr(0, at);
  std::size_t lt = before.rfind('<');
  if (lt == npos) return -2;
  std::size_t start = lt;
  std::size_t space = before.rfind(' ');
  if (space != npos && space > lt) start = space;
  std::string_view prefix = before.substr(start + 1);
  if (!prefix.empty() && prefix.front() == '/') prefix.remove_prefix(1);
  if (prefix.empty() || prefix.size() > kXmlMaxName || prefix.size() >= capacity) return -3;
  std::memcpy(out, prefix.data(), prefix.size());
  out[prefix.size()] = 0;
  return static_cast<int>(prefix.size());
}

int findstarttag(std::string_view window, std::size_t* pos, std::string_view qname) {
  if (qname.empty() || qname.size() > kXmlMaxName || *pos > window.size()) return -1;
  char buf[kXmlMaxName + 3];
  std::string_view needle;
  if (join(buf, sizeof buf, "<", qname, ">", &needle)) {
    std::size_t at = window.find(needle, *pos);
    if (at != npos && needle.size() <= kXmlMaxName) {
      *pos = at;
      return static_cast<int>(needle.size());
    }
  }
  if (!join(buf, sizeof buf, "<", qname, " ", &needle)) return -1;
  std::size_t at = window.find(needle, *pos);
  if (at == npos) return -1;
  std::size_t gt = window.find('>', at);
  if (gt == npos) return -1;
  std::size_t length = gt - at + 1;
  if (length > kXmlMaxName) return -1;
  *pos = at;
  return static_cast<int>(length);
}

int getxmlvalue(const char* text, const char* path, const char* name, char* value, int capacity) {
  if (value != nullptr && capacity > 0) std::memset(value, 0, static_cast<std::size_t>(capacity));
  if (text == nullptr || name == nullptr || *name == 0 || value == nullptr || capacity <= 0)
    return kXmlNoArgument;

  const std::string_view whole(text);
  const QName target = qualify(whole, name);
  std::string_view window = whole;

  if (path != nullptr && *path != 0) {
    const std::string_view p(path);
    if (p.size() == 1) return p[0] == '/' ? 0 : kXmlBadPath;

    // Segments: after each '/', the text up to the next '/'.  A segment start
    // with no further '/' ends the path with an empty segment.
    std::string_view segments[kXmlMaxSegments];
    int count = 0;
    std::size_t at = 0;
    for (;;) {
      ++at;  // the '/' before the segment
      std::size_t slash = p.find('/', at);
      if (count == kXmlMaxSegments) return kXmlPathTooDeep;
      if (slash == npos) {
        segments[count++] = std::string_view();
        break;
      }
      segments[count++] = p.substr(at, slash - at);
      if (slash + 1 == p.size()) break;
      at = slash;
    }

    for (int i = 0; i < count; ++i) {
      QName seg;
      if (!segments[i].empty()) seg = qualify(whole, segments[i]);
      std::size_t pos = 0;
      int taglength = seg.ok ? findstarttag(window, &pos, seg.view()) : -1;
      if (taglength > 0) {
        std::size_t closelength = 0;
        std::size_t close = findclosing(window, pos + static_cast<std::size_t>(taglength), seg, &closelength);
        if (close == npos) return kXmlPathUnclosed;
        window = window.substr(pos, close + closelength - pos);
      } else {
        std::size_t quote = attributequote(whole, target);
        if (quote == npos || whole.find('"', quote + 1) == npos) return kXmlPathMissing;
        window = whole.substr(quote + 1);
      }
    }
  }

  std::string_view found;
  std::size_t pos = 0;
  int taglength = target.ok ? findstarttag(window, &pos, target.view()) : -1;
  if (taglength > 0) {
    std::size_t from = pos + static_cast<std::size_t>(taglength);
    std::size_t closelength = 0;
    std::size_t close = findclosing(window, from, target, &closelength);
    if (close == npos) return kXmlUnclosed;
    found = window.substr(from, close - from);
  } else {
    std::size_t open = attributequote(window, target);
    if (open == npos) return kXmlNotFound;
    std::size_t close = window.find('"', open + 1);
    if (close == npos) return kXmlNotFound;
    found = window.substr(open + 1, close - open - 1);
  }
  if (found.size() >= static_cast<std::size_t>(capacity)) return kXmlTooLong;
  if (!found.empty()) std::memcpy(value, found.data(), found.size());
  notewritten(value, found.size());
  return static_cast<int>(found.size());
}

namespace {

bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

int getxmlattribute(const char* text, const char* path, const char* element, const char* name, char* value,
                    int capacity) {
  if (value != nullptr && capacity > 0) std::memset(value, 0, static_cast<std::size_t>(capacity));
  if (text == nullptr || element == nullptr || *element == 0 || name == nullptr || *name == 0 ||
      value == nullptr || capacity <= 0)
    return kXmlNoArgument;
  const std::string_view whole(text);
  std::string_view window = whole;
  // Each element of the path, with its closing tag, narrows the window.
  if (path != nullptr && *path != 0) {
    const std::string_view p(path);
    if (p.front() != '/') return kXmlBadPath;
    std::size_t at = 1;
    for (int count = 0; at < p.size(); ++count) {
      if (count == kXmlMaxSegments) return kXmlPathTooDeep;
      std::size_t slash = p.find('/', at);
      if (slash == npos) slash = p.size();
      const QName seg = qualify(whole, p.substr(at, slash - at));
      std::size_t pos = 0;
      int taglength = seg.ok ? findstarttag(window, &pos, seg.view()) : -1;
      if (taglength <= 0) return kXmlPathMissing;
      std::size_t closelength = 0;
      std::size_t close = findclosing(window, pos + static_cast<std::size_t>(taglength), seg, &closelength);
      if (close == npos) return kXmlPathUnclosed;
      window = window.substr(pos, close + closelength - pos);
      at = slash + 1;
    }
  }
  const QName tag = qualify(whole, element);
  std::size_t pos = 0;
  int taglength = tag.ok ? findstarttag(window, &pos, tag.view()) : -1;
  if (taglength <= 0) return kXmlNotFound;
  const std::string_view start = window.substr(pos, static_cast<std::size_t>(taglength));
  const std::string_view attribute(name);
  // The name stands after white space and is followed by '=' and a quoted value.
  for (std::size_t at = start.find(attribute); at != npos; at = start.find(attribute, at + 1)) {
    if (!isspace(start[at - 1])) continue;
    std::size_t i = at + attribute.size();
    while (i < start.size() && isspace(start[i])) ++i;
    if (i >= start.size() || start[i] != '=') continue;
    for (++i; i < start.size() && isspace(start[i]);) ++i;
    if (i >= start.size() || (start[i] != '"' && start[i] != '\'')) return kXmlNotFound;
    std::size_t close = start.find(start[i], i + 1);
    if (close == npos) return kXmlNotFound;
    const std::string_view found = start.substr(i + 1, close - i - 1);
    if (found.size() >= static_cast<std::size_t>(capacity)) return kXmlTooLong;
    if (!found.empty()) std::memcpy(value, found.data(), found.size());
    notewritten(value, found.size());
    return static_cast<int>(found.size());
  }
  return kXmlNotFound;
}

}  // namespace soapxml
