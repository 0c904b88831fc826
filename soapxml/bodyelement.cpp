#include "soapxml/bodyelement.h"

#include <cstddef>
#include <cstring>

namespace soapxml {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view localof(std::string_view qname) {
  std::size_t colon = qname.find(':');
  return colon == npos ? qname : qname.substr(colon + 1);
}

std::string_view prefixof(std::string_view qname) {
  std::size_t colon = qname.find(':');
  return colon == npos ? std::string_view() : qname.substr(0, colon);
}

// One markup item at text[at] ('<'): its kind, its name and where it ends.
struct Tag {
  enum Kind { start, end, other, broken } kind = broken;
  std::string_view name;     // of a start or end tag
  std::string_view whole;    // from '<' through '>'
  bool selfclosing = false;  // a start tag ending in "/>"
};

// Past the first occurrence of close after from, or npos.
std::size_t past(std::string_view text, std::size_t from, std::string_view close) {
  std::size_t at = text.find(close, from);
  return at == npos ? npos : at + close.size();
}

Tag readtag(std::string_view text, std::size_t at) {
  Tag t;
  std::size_t next = at + 1;
  if (next >= text.size()) return t;
  std::size_t stop = npos;
  if (text.compare(next, 3, "!--") == 0) {
    stop = past(text, next + 3, "-->");
  } else if (text.compare(next, 8, "![CDATA[") == 0) {
    stop = past(text, next + 8, "]]>");
  } else if (text[next] == '?') {
    stop = past(text, next + 1, "?>");
  } else if (text[next] == '!') {
    stop = past(text, next + 1, ">");  // a declaration such as DOCTYPE
  } else {
    const bool closing = text[next] == '/';
    std::size_t i = closing ? next + 1 : next;
    const std::size_t namestart = i;
    while (i < text.size() && !blank(text[i]) && text[i] != '>' && text[i] != '/' && text[i] != '<') ++i;
    t.name = text.substr(namestart, i - namestart);
    // To the '>' that ends the tag, stepping over quoted values.
    char quote = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        return t;  // a tag never holds another
      }
    }
    if (i >= text.size() || t.name.empty()) return t;
    t.whole = text.substr(at, i - at + 1);
    t.kind = closing ? Tag::end : Tag::start;
    t.selfclosing = !closing && text[i - 1] == '/';
    return t;
  }
  if (stop == npos) return t;
  t.kind = Tag::other;
  t.whole = text.substr(at, stop - at);
  return t;
}

}  // namespace

std::string_view xmlnsdeclaration(std::string_view tag, std::string_view prefix, bool* found) {
  *found = false;
  char attr[272];
  std::size_t alen = 5;
  if (prefix.size() + 7 > sizeof attr) return {};
  std::memcpy(attr, "xmlns", alen);
  if (!prefix.empty()) {
    attr[alen++] = ':';
    prefix.copy(attr + alen, prefix.size());
    alen += prefix.size();
  }
  const std::string_view a(attr, alen);
  for (std::size_t at = tag.find(a); at != npos; at = tag.find(a, at + 1)) {
    if (at == 0 || !blank(tag[at - 1])) continue;
    std::size_t i = at + a.size();
    while (i < tag.size() && blank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && blank(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    std::size_t close = tag.find(tag[i], i + 1);
    if (close == npos) continue;
    *found = true;
    return tag.substr(i + 1, close - i - 1);
  }
  return {};
}

BodyElement bodyelement(std::string_view text) {
  BodyElement result;
  std::string_view envelope, body;
  int depth = 0;
  bool inbody = false;
  for (std::size_t at = text.find('<'); at != npos; at = text.find('<', at + 1)) {
    const Tag t = readtag(text, at);
    if (t.kind == Tag::broken) return result;
    at += t.whole.size() - 1;
    if (t.kind == Tag::other) continue;
    if (t.kind == Tag::end) {
      if (--depth <= 0) return result;  // the envelope ended: no operation
      if (depth == 1) inbody = false;
      continue;
    }
    if (depth == 0) {
      if (localof(t.name) != "Envelope") return result;
      result.envelope = true;
      if (t.selfclosing) return result;
      envelope = t.whole;
      depth = 1;
      continue;
    }
    if (depth == 1 && localof(t.name) == "Body") {
      if (t.selfclosing) return result;
      body = t.whole;
      inbody = true;
      depth = 2;
      continue;
    }
    if (depth == 2 && inbody) {
      result.local = localof(t.name);
      // The prefix is declared on the element, the Body or the Envelope,
      // innermost first.
      const std::string_view prefix = prefixof(t.name);
      for (std::string_view tag : {t.whole, body, envelope}) {
        bool found = false;
        std::string_view uri = xmlnsdeclaration(tag, prefix, &found);
        if (found) {
          result.ns = uri;
          break;
        }
      }
      return result;
    }
    if (!t.selfclosing) ++depth;
  }
  return result;
}

}  // namespace soapxml
