#include "soapxml/writer.h"

#include "soapxml/xmltext.h"

namespace soapxml {

namespace {

// v / 10.  Where unsigned long is 32 bits it is a multiplication by the
// reciprocal (exact for every 32-bit value): the camera's processor has no
// divide instruction, and a division is a call into the compiler's runtime.
inline unsigned long tenth(unsigned long v) {
  if constexpr (sizeof v == 4) {
    return static_cast<unsigned long>((static_cast<unsigned long long>(v) * 0xCCCCCCCDull) >> 35);
  } else {
    return v / 10;
  }
}

// Decimal digits of v, written backwards into the end of digits[]; returns
// the first digit.
char* decimal(unsigned long v, char* end) {
  char* p = end;
  do {
    const unsigned long q = tenth(v);
    *--p = static_cast<char>('0' + (v - 10 * q));
    v = q;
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

// What a failed append wrote is zeroed again, so that nothing of it stays
// behind the terminating zero; a text that did not fit may have been
// escaped up to the end of the buffer.
bool Writer::rewind(std::size_t start) {
  std::memset(buf_ + start, 0, cap_ - start);
  len_ = start;
  truncated_ = true;
  return false;
}

namespace {

// Where a document is being written, held apart from the Writer while one
// template is written, so that the compiler can keep it in registers (the
// bytes written through buf could otherwise alias the Writer's members).
struct Cursor {
  char* buf;
  std::size_t room;  // the capacity less the terminating zero
  std::size_t len;
};

inline bool add(Cursor& c, const char* s, std::size_t n) {
  if (n > c.room - c.len) return false;
  if (n != 0) std::memcpy(c.buf + c.len, s, n);
  c.len += n;
  return true;
}

// Writes one step; first and second are its arguments.
inline bool perform(Cursor& c, const char* fmt, const Step& step, const Argument& first, const Argument& second) {
  if (!add(c, fmt + step.at, step.length)) return false;
  char digits[24];
  char* const end = digits + sizeof digits;
  switch (step.kind) {
    case StepKind::none: return true;
    case StepKind::text:
    case StepKind::bounded:
    case StepKind::markup:
    case StepKind::boundedmarkup: {
      const bool bounded = step.kind == StepKind::bounded || step.kind == StepKind::boundedmarkup;
      const char* s = bounded ? second.text : first.text;
      if (s == nullptr) s = "";
      const std::size_t n =
          bounded && first.number >= 0 ? strnlen(s, static_cast<std::size_t>(first.number)) : std::strlen(s);
      if (step.kind == StepKind::markup || step.kind == StepKind::boundedmarkup) return add(c, s, n);
      const long written =
          escapeinto(c.buf + c.len, c.room - c.len, std::string_view(s, n), static_cast<TextContext>(step.context));
      if (written < 0) return false;
      c.len += static_cast<std::size_t>(written);
      return true;
    }
    case StepKind::signednumber: {
      const int v = first.number;
      const unsigned long magnitude =
          v < 0 ? static_cast<unsigned long>(-(static_cast<long long>(v))) : static_cast<unsigned long>(v);
      char* p = decimal(magnitude, end);
      if (v < 0) *--p = '-';
      return add(c, p, static_cast<std::size_t>(end - p));
    }
    case StepKind::unsignednumber: {
      char* p = decimal(first.unsignednumber, end);
      return add(c, p, static_cast<std::size_t>(end - p));
    }
    case StepKind::percent: return add(c, "%", 1);
    case StepKind::invalid: break;
  }
  // A conversion this formatter does not know: nothing is written.
  return false;
}

}  // namespace

bool Writer::run(const char* fmt, const Step* steps, std::size_t count, const Argument* args) {
  Cursor c{buf_, cap_ - 1, len_};
  for (const Step* step = steps; step < steps + count; ++step) {
    if (!perform(c, fmt, *step, args[0], args[1])) return rewind(len_);
    args += step->taken;
  }
  len_ = c.len;
  buf_[len_] = 0;
  return true;
}

bool Writer::vprintf(const char* fmt, va_list ap) {
  Cursor c{buf_, cap_ - 1, len_};
  Step step{};
  std::size_t i = 0;
  do {
    i = nextstep(fmt, i, &step);
    ArgKind kinds[2];
    argumentsof(step.kind, &kinds[0], &kinds[1]);
    Argument args[2] = {};
    for (int k = 0; k < step.taken; ++k) {
      if (kinds[k] == ArgKind::text) args[k].text = va_arg(ap, const char*);
      else if (kinds[k] == ArgKind::number) args[k].number = va_arg(ap, int);
      else args[k].unsignednumber = va_arg(ap, unsigned);
    }
    if (!perform(c, fmt, step, args[0], args[1])) return rewind(len_);
  } while (i != 0);
  len_ = c.len;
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

namespace {

int vformatdocument(char* buf, std::size_t cap, const char* head, const char* fmt, va_list ap) {
  if (cap == 0) return -1;
  buf[0] = 0;
  Writer w(buf, cap);
  if (w.put(head) && w.vprintf(fmt, ap)) return static_cast<int>(w.length());
  buf[0] = 0;
  return -1;
}

}  // namespace

int formatinto(char* buf, std::size_t cap, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vformatdocument(buf, cap, "", fmt, ap);
  va_end(ap);
  return n;
}

int formatdocument(char* buf, std::size_t cap, const char* head, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vformatdocument(buf, cap, head, fmt, ap);
  va_end(ap);
  return n;
}

void copyfield(char* field, std::size_t width, std::string_view text) {
  if (width == 0) return;
  std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
  if (n > 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
  notewritten(field, n);
}

}  // namespace soapxml
