#include "services/events/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string_view>

#include "soapxml/writer.h"

namespace events {

namespace {

constexpr const char kPath[] = "/onvif/device_service";

bool isipv4(const char* text) {
  in_addr a;
  return inet_pton(AF_INET, text, &a) == 1;
}

bool isipv6(const char* text) {
  in6_addr a;
  return inet_pton(AF_INET6, text, &a) == 1;
}

bool isalnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Letters, digits and inner hyphens, in dot-separated labels of 1 to 63
// characters, 253 characters at most.
bool ishostname(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t label = 0;
  char previous = '.';
  for (char c : name) {
    if (c == '.') {
      if (label == 0 || previous == '-') return false;
      label = 0;
    } else if (isalnum(c) || (c == '-' && label > 0)) {
      if (++label > 63) return false;
    } else {
      return false;
    }
    previous = c;
  }
  return label > 0 && previous != '-';
}

// A decimal port number 1 to 65535 without sign, blanks or leading zeros.
bool isport(const char* text) {
  std::size_t n = std::strlen(text);
  if (n == 0 || n > 5 || text[0] == '0') return false;
  long value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value <= 65535;
}

// "http://" open host close [":" port] path, whole or not at all.
bool build(const char* open, const char* host, const char* close, const char* port, char* out, std::size_t cap) {
  bool defaultport = std::strcmp(port, "80") == 0;
  int n = soapxml::formatinto(out, cap, "http://%s%s%s%s%s%s", open, host, close, defaultport ? "" : ":",
                              defaultport ? "" : port, kPath);
  return n > 0;
}

}  // namespace

void subscriptionaddress(const char* serveraddr, const char* serverport, const char* servername, char* out,
                         std::size_t cap) {
  if (serverport != nullptr && isport(serverport)) {
    if (serveraddr != nullptr && isipv4(serveraddr) && build("", serveraddr, "", serverport, out, cap)) return;
    if (serveraddr != nullptr && isipv6(serveraddr) &&
        build("[", serveraddr, "]", serverport, out, cap))
      return;
    if (servername != nullptr && ishostname(servername) && build("", servername, "", serverport, out, cap)) return;
  }
  soapxml::copyfield(out, cap, kFallbackSubscriptionAddress);
}

}  // namespace events
