#include "soapxml/writer.h"

#include <cstdio>

namespace soapxml {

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
  std::size_t room = cap_ - len_;
  int n = std::vsnprintf(buf_ + len_, room, fmt, ap);
  if (n < 0 || static_cast<std::size_t>(n) >= room) {
    buf_[len_] = 0;
    truncated_ = true;
    return false;
  }
  len_ += static_cast<std::size_t>(n);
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
}

}  // namespace soapxml
