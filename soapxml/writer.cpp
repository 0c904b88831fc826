#include "soapxml/writer.h"

#include "soapxml/xmltext.h"

namespace soapxml {

namespace {

// Where a conversion at `at` stands in the template `fmt`: in element
// content, or inside a tag (then in a quoted attribute value, or between
// attributes, where only a quoted value can hold text).  The template is
// read back to the nearest '<' or '>', then forward through that tag.
// Inserted markup is whole elements and changes nothing of this.
TextContext contextat(const char* fmt, const char* at) {
  const char* open = at;
  while (open > fmt && open[-1] != '<' && open[-1] != '>') --open;
  if (open == fmt || open[-1] == '>') return TextContext::content;
  char quote = 0;
  for (const char* p = open; p < at; ++p) {
    if (quote == 0 && (*p == '"' || *p == '\'')) quote = *p;
    else if (*p == quote) quote = 0;
  }
  return quote == '\'' ? TextContext::singlequoted : TextContext::doublequoted;
}

// Decimal digits of v, written backwards into the end of digits[]; returns
// the first digit.
char* decimal(unsigned long v, char* end) {
  char* p = end;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return p;
}

}  // namespace

bool Writer::put(std::string_view s) {
  if (s.size() >= cap_ - len_) {
    truncated_ = true;
    return false;
  }
  if (!s.empty()) std::memcpy(buf_ + len_, s.data(), s.size());
  len_ += s.size();
  buf_[len_] = 0;
  return true;
}

bool Writer::vprintf(const char* fmt, va_list ap) {
  const std::size_t start = len_;
  const auto fail = [&] {
    len_ = start;
    buf_[len_] = 0;
    truncated_ = true;
    return false;
  };
  // Room for text, the terminating zero excluded.
  const auto room = [&] { return cap_ - 1 - len_; };
  const auto append = [&](std::string_view s) {
    if (s.size() > room()) return false;
    if (!s.empty()) std::memcpy(buf_ + len_, s.data(), s.size());
    len_ += s.size();
    return true;
  };

  for (const char* p = fmt; *p != 0; ++p) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const std::size_t n = next != nullptr ? static_cast<std::size_t>(next - p) : std::strlen(p);
      if (!append(std::string_view(p, n))) return fail();
      p += n - 1;
      continue;
    }
    const char* const conversion = p;
    ++p;
    const bool markup = *p == '-';
    if (markup) ++p;
    int precision = -1;
    if (p[0] == '.' && p[1] == '*') {
      precision = va_arg(ap, int);
      p += 2;
    }
    char digits[24];
    char* const end = digits + sizeof digits;
    switch (*p) {
      case 's': {
        const char* s = va_arg(ap, const char*);
        if (s == nullptr) s = "";
        const std::string_view text(s, precision >= 0 ? strnlen(s, static_cast<std::size_t>(precision)) : std::strlen(s));
        if (markup) {
          if (!append(text)) return fail();
        } else {
          const long n = escapeinto(buf_ + len_, room(), text, contextat(fmt, conversion));
          if (n < 0) return fail();
          len_ += static_cast<std::size_t>(n);
        }
        break;
      }
      case 'd': {
        const int v = va_arg(ap, int);
        const unsigned long magnitude =
            v < 0 ? static_cast<unsigned long>(-(static_cast<long long>(v))) : static_cast<unsigned long>(v);
        char* first = decimal(magnitude, end);
        if (v < 0) *--first = '-';
        if (!append(std::string_view(first, static_cast<std::size_t>(end - first)))) return fail();
        break;
      }
      case 'u': {
        char* first = decimal(va_arg(ap, unsigned), end);
        if (!append(std::string_view(first, static_cast<std::size_t>(end - first)))) return fail();
        break;
      }
      case '%':
        if (!append("%")) return fail();
        break;
      default:
        // A conversion this formatter does not know: nothing is written.
        return fail();
    }
  }
  buf_[len_] = 0;
  return true;
}

bool Writer::printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = vprintf(fmt, ap);
  va_end(ap);
  return ok;
}

int formatinto(char* buf, std::size_t cap, const char* fmt, ...) {
  if (cap == 0) return -1;
  buf[0] = 0;
  Writer w(buf, cap);
  va_list ap;
  va_start(ap, fmt);
  bool ok = w.vprintf(fmt, ap);
  va_end(ap);
  return ok ? static_cast<int>(w.length()) : -1;
}

void copyfield(char* field, std::size_t width, std::string_view text) {
  if (width == 0) return;
  std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
  if (n > 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
  notewritten(field, n);
}

}  // namespace soapxml
