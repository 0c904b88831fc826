#include "soapxml/xmltext.h"

namespace soapxml {

namespace {

// The character a reference at text[at] ('&') stands for, and its length.
int reference(std::string_view text, std::size_t at, std::size_t* length) {
  static constexpr struct { std::string_view name; char c; } kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& e : kEntities)
    if (text.compare(at, e.name.size(), e.name) == 0) {
      *length = e.name.size();
      return e.c;
    }
  if (text.compare(at, 2, "&#") != 0) return -1;
  std::size_t i = at + 2;
  const bool hex = i < text.size() && text[i] == 'x';
  if (hex) ++i;
  int v = 0;
  const std::size_t first = i;
  for (; i < text.size() && i - first < 4; ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * (hex ? 16 : 10) + d;
  }
  if (i == first || i >= text.size() || text[i] != ';' || v == 0 || v >= 128) return -1;
  *length = i + 1 - at;
  return v;
}

}  // namespace

int decodexmltext(std::string_view text, char* out, std::size_t capacity) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < text.size();) {
    char c = text[at];
    std::size_t length = 1;
    if (c == '&') {
      const int r = reference(text, at, &length);
      if (r > 0) c = static_cast<char>(r);
      else length = 1;
    }
    if (n + 1 >= capacity) return -1;
    out[n++] = c;
    at += length;
  }
  if (capacity == 0) return -1;
  out[n] = 0;
  return static_cast<int>(n);
}

}  // namespace soapxml
