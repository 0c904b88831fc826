#include "runtime/consumeraddress.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

namespace runtime {

namespace {

constexpr const char kScheme[] = "http://";

bool pathchar(char c) {
  // Printable ASCII without blanks, quotes and angle brackets.
  return c > ' ' && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\';
}

}  // namespace

bool parseconsumer(const char* text, ConsumerAddress* out) {
  std::memset(out, 0, sizeof *out);
  if (std::strncmp(text, kScheme, sizeof kScheme - 1) != 0) return false;
  const char* host = text + sizeof kScheme - 1;
  const char* hostend;
  const char* after;
  char literal[INET6_ADDRSTRLEN + 1];
  bool six = *host == '[';
  if (six) {
    hostend = std::strchr(host, ']');
    if (hostend == nullptr) return false;
    ++host;
    after = hostend + 1;
  } else {
    hostend = host;
    while (*hostend != 0 && *hostend != ':' && *hostend != '/') ++hostend;
    after = hostend;
  }
  const std::size_t hostlength = static_cast<std::size_t>(hostend - host);
  if (hostlength == 0 || hostlength >= sizeof literal) return false;
  std::memcpy(literal, host, hostlength);
  literal[hostlength] = 0;
  long port = 80;
  if (*after == ':') {
    ++after;
    port = 0;
    int digits = 0;
    for (; *after >= '0' && *after <= '9'; ++after) {
      if (++digits > 5) return false;
      port = port * 10 + (*after - '0');
    }
    if (digits == 0 || port < 1 || port > 65535) return false;
  }
  if (*after != 0 && *after != '/') return false;
  const char* path = *after == '/' ? after : "/";
  const std::size_t pathlength = std::strlen(path);
  if (pathlength >= sizeof out->path) return false;
  for (const char* p = path; *p != 0; ++p)
    if (!pathchar(*p)) return false;
  if (six) {
    sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(&out->address);
    if (inet_pton(AF_INET6, literal, &a->sin6_addr) != 1) return false;
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(port));
    out->length = sizeof *a;
  } else {
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&out->address);
    if (inet_pton(AF_INET, literal, &a->sin_addr) != 1) return false;
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(port));
    out->length = sizeof *a;
  }
  const std::size_t hostportlength = static_cast<std::size_t>(after - (text + sizeof kScheme - 1));
  if (hostportlength >= sizeof out->hostport) return false;
  std::memcpy(out->hostport, text + sizeof kScheme - 1, hostportlength);
  std::memcpy(out->path, path, pathlength + 1);
  return true;
}

}  // namespace runtime
