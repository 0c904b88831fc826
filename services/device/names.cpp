#include "services/device/names.h"

namespace device {

namespace {

bool isalnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool ishostname(std::string_view name) {
  constexpr std::size_t kMaxName = 253, kMaxLabel = 63;
  if (name.empty() || name.size() > kMaxName) return false;
  std::size_t label = 0;  // characters of the label so far
  char last = '.';
  for (const char c : name) {
    if (c == '.') {
      if (label == 0 || last == '-') return false;
      label = 0;
    } else {
      if (!isalnum(c) && !(c == '-' && label > 0)) return false;
      if (++label > kMaxLabel) return false;
    }
    last = c;
  }
  return label > 0 && last != '-';
}

bool isipv4address(std::string_view address) {
  int pieces = 0, digits = 0, value = 0;
  for (const char c : address) {
    if (c == '.') {
      if (digits == 0 || ++pieces > 3) return false;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return pieces == 3 && digits > 0;
}

}  // namespace device
