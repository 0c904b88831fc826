#include "tests/support/textescape.h"

#include <cstdio>

namespace testsupport {

namespace {

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendescaped(std::string* out, unsigned char c) {
  switch (c) {
    case '\r': *out += "\\r"; return;
    case '\n': *out += "\\n"; return;
    case '\t': *out += "\\t"; return;
    case '\\': *out += "\\\\"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7f) {
    *out += static_cast<char>(c);
  } else {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    *out += buf;
  }
}

}  // namespace

bool unescape(std::string_view text, std::string* out, std::string* error) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i + 1 >= text.size()) {
      *error = "column " + std::to_string(i + 1) + ": backslash at the end of the text (write \\\\)";
      return false;
    }
    char e = text[++i];
    switch (e) {
      case 'r': *out += '\r'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case '\\': *out += '\\'; break;
      case 'x': {
        int hi = i + 1 < text.size() ? hexdigit(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexdigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *error = "column " + std::to_string(i) + ": \\x needs two hex digits";
          return false;
        }
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        *error = "column " + std::to_string(i) + ": unknown escape \\" + std::string(1, e) +
                 " (known: \\r \\n \\t \\\\ \\xHH)";
        return false;
    }
  }
  return true;
}

bool parsehex(std::string_view text, std::string* out, std::string* error) {
  int pending = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      if (pending >= 0) {
        *error = "hex column " + std::to_string(i + 1) + ": odd number of hex digits";
        return false;
      }
      continue;
    }
    int d = hexdigit(c);
    if (d < 0) {
      *error = "hex column " + std::to_string(i + 1) + ": '" + std::string(1, c) + "' is not a hex digit";
      return false;
    }
    if (pending < 0) {
      pending = d;
    } else {
      *out += static_cast<char>(pending * 16 + d);
      pending = -1;
    }
  }
  if (pending >= 0) {
    *error = "odd number of hex digits";
    return false;
  }
  return true;
}

bool parseinteger(std::string_view text, long long min, long long max, long long* value) {
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) base = 16, i += 2;
  if (i >= text.size()) return false;
  unsigned long long v = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? hexdigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > (1ull << 40)) return false;  // far beyond any 32-bit field
  }
  long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  if (s < min || s > max) return false;
  *value = s;
  return true;
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (char c : bytes) appendescaped(&out, static_cast<unsigned char>(c));
  return out;
}

std::string casetext(std::string_view bytes) {
  std::string out;
  std::size_t linestart = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bool atlinestart = out.size() == linestart;
    // Rendered lines end in the text \n, except the last one.
    bool lastonline = i + 1 == bytes.size();
    // A line may not begin like a comment or a section header, nor end in a
    // blank that an editor would strip.
    if ((atlinestart && (c == '#' || c == '[')) || (lastonline && (c == ' ' || c == '\t'))) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      appendescaped(&out, c);
    }
    // Long one-line XML documents are broken between elements; line ends
    // of the file are not data, so this changes nothing that is read back.
    bool longline = out.size() - linestart >= 100 && c == '>' && i + 1 < bytes.size() && bytes[i + 1] == '<';
    if (c == '\n' || longline) {
      out += '\n';
      linestart = out.size();
    }
  }
  return out;
}

std::string hexdump(std::string_view bytes, std::string_view indent) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char buf[32];
    if (i % 16 == 0) {
      if (i) out += '\n';
      out += indent;
      std::snprintf(buf, sizeof buf, "%04zx:", i);
      out += buf;
    }
    std::snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out;
}

}  // namespace testsupport
