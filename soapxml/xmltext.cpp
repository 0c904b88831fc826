#include "soapxml/xmltext.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace soapxml {

namespace {

// What stands at one position of a text.
enum class Piece {
  character,     // an allowed character, copied as it is
  control,       // an allowed character that is a Unicode control (DEL, C1): copied, but not stored
  reference,     // a well-formed entity or character reference
  less,          // '<'
  bareamp,       // '&' that begins no reference
  cdataend,      // the '>' of "]]>"
  doublequote,   // '"'
  singlequote,   // '\''
  forbidden,     // a byte that is not part of an allowed character
};

bool isxmlchar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the reference that begins at text[i] ('&'), or 0 when
// there is none.
std::size_t referencelength(std::string_view text, std::size_t i) {
  static constexpr std::string_view kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  std::string_view rest = text.substr(i);
  for (std::string_view named : kNamed)
    if (rest.substr(0, named.size()) == named) return named.size();
  if (rest.size() < 4 || rest[1] != '#') return 0;
  const bool hex = rest[2] == 'x';
  std::size_t j = hex ? 3 : 2;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; j < rest.size() && rest[j] != ';'; ++j, ++digits) {
    const char c = rest[j];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return 0;
    }
    // Anything above U+10FFFF is refused below; stop the value growing.
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  if (j == rest.size() || digits == 0 || !isxmlchar(value)) return 0;
  return j + 1;
}

// The length of the UTF-8 character that begins at text[i] and its code
// point, or 0 when the bytes there are not one well-formed character.
std::size_t utf8length(std::string_view text, std::size_t i, std::uint32_t* code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t n;
  std::uint32_t c;
  std::uint32_t min;
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = c << 6 | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return n;
}

// Classifies what stands at text[i]; *length is the bytes it covers.
Piece classify(std::string_view text, std::size_t i, std::size_t* length) {
  *length = 1;
  switch (text[i]) {
    case '<': return Piece::less;
    case '"': return Piece::doublequote;
    case '\'': return Piece::singlequote;
    case '&': {
      const std::size_t n = referencelength(text, i);
      if (n == 0) return Piece::bareamp;
      *length = n;
      return Piece::reference;
    }
    case '>':
      return i >= 2 && text[i - 1] == ']' && text[i - 2] == ']' ? Piece::cdataend : Piece::character;
    default: break;
  }
  std::uint32_t code = 0;
  const std::size_t n = utf8length(text, i, &code);
  if (n == 0 || !isxmlchar(code)) return Piece::forbidden;
  *length = n;
  return code == 0x7F || (code >= 0x80 && code <= 0x9F) ? Piece::control : Piece::character;
}

// What a piece becomes in a document; empty for "copy as it is".
std::string_view replacement(Piece piece, TextContext context) {
  switch (piece) {
    case Piece::less: return "&lt;";
    case Piece::bareamp: return "&amp;";
    case Piece::cdataend: return "&gt;";
    case Piece::doublequote: return context == TextContext::doublequoted ? "&quot;" : std::string_view();
    case Piece::singlequote: return context == TextContext::singlequoted ? "&apos;" : std::string_view();
    case Piece::forbidden: return "?";
    case Piece::character:
    case Piece::control:
    case Piece::reference: break;
  }
  return {};
}

// Bytes that may need more than a copy: markup characters, quotes,
// controls and every byte of a multi-byte character.  Runs of other bytes
// are copied as they are.
struct SpecialBytes {
  bool is[256];
  constexpr SpecialBytes() : is() {
    for (int c = 0; c < 256; ++c)
      is[c] = c < 0x20 || c >= 0x7F || c == '<' || c == '&' || c == '>' || c == '"' || c == '\'';
  }
};
constexpr SpecialBytes kSpecial;

#if defined(__SSE2__)
// Whether any byte of v is special (as kSpecial says).  A signed compare
// below 0x20 takes the controls and every byte from 0x80 up.
bool anyspecial(__m128i v) {
  __m128i special = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x01)), _mm_set1_epi8('\'')));  // & '
  special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x02)), _mm_set1_epi8('>')));   // < >
  return _mm_movemask_epi8(special) != 0;
}
bool anyspecial16(const char* p) { return anyspecial(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
// The eight bytes at p and the eight at q, in one vector.
bool anyspecial8x2(const char* p, const char* q) {
  return anyspecial(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
}
#endif

std::size_t plainrun(std::string_view text, std::size_t i) {
  std::size_t j = i;
#if defined(__SSE2__)
  // Sixteen bytes at a time; the last block of a run may overlap bytes
  // already seen, so that no byte past the text is read.
  const std::size_t left = text.size() - i;
  if (left >= 16) {
    for (; text.size() - j >= 16 && !anyspecial16(text.data() + j); j += 16) {
    }
    if (text.size() - j < 16 && !anyspecial16(text.data() + text.size() - 16)) return left;
  } else if (left >= 8 && !anyspecial8x2(text.data() + i, text.data() + text.size() - 8)) {
    return left;
  }
#endif
  while (j < text.size() && !kSpecial.is[static_cast<unsigned char>(text[j])]) ++j;
  return j - i;
}

}  // namespace

bool isxmltext(std::string_view text) {
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    n = plainrun(text, i);
    if (n > 0) continue;
    switch (classify(text, i, &n)) {
      case Piece::character:
      case Piece::reference:
      case Piece::doublequote:
      case Piece::singlequote: break;
      case Piece::control:
      case Piece::less:
      case Piece::bareamp:
      case Piece::cdataend:
      case Piece::forbidden: return false;
    }
  }
  return true;
}

long escapeinto(char* out, std::size_t capacity, std::string_view text, TextContext context) {
  std::size_t length = 0;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    n = plainrun(text, i);
    if (n > 0) {
      if (n > capacity - length) return -1;
      std::memcpy(out + length, text.data() + i, n);
      length += n;
      continue;
    }
    const std::string_view r = replacement(classify(text, i, &n), context);
    const std::string_view piece = r.empty() ? text.substr(i, n) : r;
    if (piece.size() > capacity - length) return -1;
    std::memcpy(out + length, piece.data(), piece.size());
    length += piece.size();
  }
  return static_cast<long>(length);
}

std::size_t escapedlength(std::string_view text, TextContext context) {
  std::size_t length = 0;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    n = plainrun(text, i);
    if (n > 0) {
      length += n;
      continue;
    }
    const std::string_view r = replacement(classify(text, i, &n), context);
    length += r.empty() ? n : r.size();
  }
  return length;
}

}  // namespace soapxml

namespace soapxml {

namespace {

constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxDeclarations = 32;
constexpr std::size_t kMaxAttributes = 32;

bool isnamestart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isnamechar(char c) { return isnamestart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads a name with at most one colon (prefix:local) at text[*i].
bool readname(std::string_view text, std::size_t* i, std::string_view* name, std::string_view* prefix) {
  const std::size_t start = *i;
  std::size_t colon = std::string_view::npos;
  if (*i >= text.size() || !isnamestart(text[*i])) return false;
  for (++*i; *i < text.size(); ++*i) {
    const char c = text[*i];
    if (c == ':' && colon == std::string_view::npos && *i + 1 < text.size() && isnamestart(text[*i + 1])) {
      colon = *i;
      continue;
    }
    if (!isnamechar(c)) break;
  }
  *name = text.substr(start, *i - start);
  *prefix = colon == std::string_view::npos ? std::string_view() : text.substr(start, colon - start);
  return true;
}

void skipspace(std::string_view text, std::size_t* i) {
  while (*i < text.size() && isspace(text[*i])) ++*i;
}

struct Fragment {
  std::string_view text;
  std::initializer_list<std::string_view> declared;
  std::string_view open[kMaxDepth];
  std::size_t depth = 0;
  struct Declaration {
    std::string_view prefix;
    std::size_t depth;
  } declarations[kMaxDeclarations];
  std::size_t ndeclarations = 0;

  bool isdeclared(std::string_view prefix) const {
    if (prefix.empty() || prefix == "xml") return true;
    for (std::string_view d : declared)
      if (d == prefix) return true;
    for (std::size_t k = 0; k < ndeclarations; ++k)
      if (declarations[k].prefix == prefix) return true;
    return false;
  }

  // An attribute value in quotes at text[*i]: character data without '<'.
  bool readvalue(std::size_t* i, std::string_view* value) {
    if (*i >= text.size() || (text[*i] != '"' && text[*i] != '\'')) return false;
    const char quote = text[*i];
    const std::size_t start = ++*i;
    for (std::size_t n = 0; *i < text.size() && text[*i] != quote; *i += n) {
      const Piece p = classify(text, *i, &n);
      if (p == Piece::less || p == Piece::bareamp || p == Piece::forbidden) return false;
    }
    if (*i >= text.size()) return false;
    *value = text.substr(start, *i - start);
    ++*i;
    return true;
  }

  // A start tag after its '<'.
  bool starttag(std::size_t* i) {
    std::string_view name, prefix;
    if (!readname(text, i, &name, &prefix)) return false;
    std::string_view names[kMaxAttributes], prefixes[kMaxAttributes];
    std::size_t count = 0;
    const std::size_t level = depth + 1;
    for (;;) {
      const std::size_t before = *i;
      skipspace(text, i);
      if (*i >= text.size()) return false;
      if (text[*i] == '>' || text[*i] == '/') break;
      if (*i == before || count == kMaxAttributes) return false;
      std::string_view attribute, attributeprefix, value;
      if (!readname(text, i, &attribute, &attributeprefix)) return false;
      skipspace(text, i);
      if (*i >= text.size() || text[*i] != '=') return false;
      ++*i;
      skipspace(text, i);
      if (!readvalue(i, &value)) return false;
      for (std::size_t k = 0; k < count; ++k)
        if (names[k] == attribute) return false;
      names[count] = attribute;
      prefixes[count++] = attributeprefix;
      if (attributeprefix == "xmlns") {
        if (value.empty() || ndeclarations == kMaxDeclarations) return false;
        declarations[ndeclarations++] = {attribute.substr(6), level};
      }
    }
    if (!isdeclared(prefix)) return false;
    for (std::size_t k = 0; k < count; ++k)
      if (prefixes[k] != "xmlns" && !isdeclared(prefixes[k])) return false;
    if (text[*i] == '/') {
      if (*i + 1 >= text.size() || text[*i + 1] != '>') return false;
      *i += 2;
      closelevel(level);
      return true;
    }
    ++*i;
    if (depth == kMaxDepth) return false;
    open[depth++] = name;
    return true;
  }

  // An end tag after its "</".
  bool endtag(std::size_t* i) {
    std::string_view name, prefix;
    if (!readname(text, i, &name, &prefix)) return false;
    skipspace(text, i);
    if (*i >= text.size() || text[*i] != '>' || depth == 0 || open[depth - 1] != name) return false;
    ++*i;
    closelevel(depth--);
    return true;
  }

  // Forgets the declarations made on an element of that level.
  void closelevel(std::size_t level) {
    while (ndeclarations > 0 && declarations[ndeclarations - 1].depth >= level) --ndeclarations;
  }

  bool check() {
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
      if (text[i] == '<') {
        ++i;
        n = 0;
        if (i < text.size() && text[i] == '/') {
          ++i;
          if (!endtag(&i)) return false;
        } else if (!starttag(&i)) {
          return false;
        }
        continue;
      }
      const Piece p = classify(text, i, &n);
      if (p == Piece::bareamp || p == Piece::cdataend || p == Piece::forbidden) return false;
    }
    return depth == 0;
  }
};

}  // namespace

bool isxmlfragment(std::string_view text, std::initializer_list<std::string_view> declared) {
  Fragment f{text, declared, {}, 0, {}, 0};
  return f.check();
}

}  // namespace soapxml

namespace soapxml {

int decodexmltext(std::string_view in, char* text, std::size_t capacity) {
  if (capacity == 0) return -1;
  std::size_t out = 0;
  const auto put = [&](char c) {
    if (out + 1 >= capacity) return false;
    text[out++] = c;
    return true;
  };
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t n = in[i] == '&' ? referencelength(in, i) : 0;
    if (n == 0) {
      if (!put(in[i++])) return -1;
      continue;
    }
    const std::string_view ref = in.substr(i, n);
    std::uint32_t c = 0;
    if (ref == "&amp;") c = '&';
    else if (ref == "&lt;") c = '<';
    else if (ref == "&gt;") c = '>';
    else if (ref == "&quot;") c = '"';
    else if (ref == "&apos;") c = '\'';
    else {
      const bool hex = ref[2] == 'x';
      for (std::size_t k = hex ? 3 : 2; k + 1 < ref.size(); ++k) {
        const char d = ref[k];
        const std::uint32_t v = d >= '0' && d <= '9' ? static_cast<std::uint32_t>(d - '0')
                                : d >= 'a' && d <= 'f' ? static_cast<std::uint32_t>(d - 'a' + 10)
                                                       : static_cast<std::uint32_t>(d - 'A' + 10);
        c = c * (hex ? 16 : 10) + v;
      }
    }
    // referencelength only accepts characters XML allows, so c <= 0x10FFFF;
    // every encoding is shorter than the reference it replaces.
    bool ok;
    if (c < 0x80) {
      ok = put(static_cast<char>(c));
    } else if (c < 0x800) {
      ok = put(static_cast<char>(0xC0 | c >> 6)) && put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      ok = put(static_cast<char>(0xE0 | c >> 12)) && put(static_cast<char>(0x80 | (c >> 6 & 0x3F))) &&
           put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      ok = put(static_cast<char>(0xF0 | c >> 18)) && put(static_cast<char>(0x80 | (c >> 12 & 0x3F))) &&
           put(static_cast<char>(0x80 | (c >> 6 & 0x3F))) && put(static_cast<char>(0x80 | (c & 0x3F)));
    }
    if (!ok) return -1;
    i += n;
  }
  text[out] = 0;
  return static_cast<int>(out);
}

std::size_t decodereferences(char* text) {
  const std::size_t length = std::strlen(text);
  return static_cast<std::size_t>(decodexmltext(std::string_view(text, length), text, length + 1));
}

}  // namespace soapxml
