#include "cgi/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string_view>

#include "cgi/channel.h"
#include "soapxml/writer.h"

namespace cgi {

namespace {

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
  if (text == nullptr) return false;
  std::size_t n = std::strlen(text);
  if (n == 0 || n > 5 || text[0] == '0') return false;
  long value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value <= 65535;
}

bool ison(const char* text) {
  return text != nullptr && (text[0] == 'o' || text[0] == 'O') && (text[1] == 'n' || text[1] == 'N') &&
         text[2] == 0;
}

const char* scheme(const Origin& o) { return o.tls ? "https://" : "http://"; }
const char* defaultport(const Origin& o) { return o.tls ? "443" : "80"; }

// The host of a host text without its port: "name:port" and "[v6]:port"
// lose ":port"; a text with several colons outside brackets (a bare IPv6
// literal) has no port to lose.
std::string_view withoutport(std::string_view host) {
  std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return host;
  if (host.front() == '[') {
    std::size_t close = host.find(']');
    return close != std::string_view::npos && close + 1 == colon ? host.substr(0, colon) : host;
  }
  return host.find(':') == colon ? host.substr(0, colon) : host;
}

// scheme open host close [":" port] path, whole or not at all.
int build(const Origin& o, std::string_view open, std::string_view host, std::string_view close,
          const char* port, const char* path, char* out, std::size_t cap) {
  out[0] = 0;
  soapxml::Writer w(out, cap);
  bool ok = w.put(scheme(o)) && w.put(open) && w.put(host) && w.put(close);
  if (ok && port != nullptr && std::strcmp(port, defaultport(o)) != 0) ok = w.put(":") && w.put(port);
  ok = ok && w.put(path);
  if (!ok) {
    out[0] = 0;
    return -1;
  }
  return static_cast<int>(std::strlen(out));
}

const char* variable(const char* name) { return requestvariable(name); }

}  // namespace

Origin requestorigin() {
  return Origin{ison(variable("HTTPS")), variable("SERVER_PORT"), variable("SERVER_ADDR"), variable("SERVER_NAME")};
}

int deviceaddress(const Origin& o, const char* host, const char* path, char* out, std::size_t cap) {
  if (!o.tls) return build(o, "", host, "", nullptr, path, out, cap);
  if (!isport(o.serverport) || host[0] == 0) return build(o, "", host, "", nullptr, path, out, cap);
  return build(o, "", withoutport(host), "", o.serverport, path, out, cap);
}

int requestaddress(const Origin& o, const char* path, char* out, std::size_t cap) {
  if (isport(o.serverport)) {
    const char* addr = o.serveraddr;
    const char* name = o.servername;
    if (addr != nullptr && isipv4(addr) && build(o, "", addr, "", o.serverport, path, out, cap) > 0)
      return static_cast<int>(std::strlen(out));
    if (addr != nullptr && isipv6(addr) && build(o, "[", addr, "]", o.serverport, path, out, cap) > 0)
      return static_cast<int>(std::strlen(out));
    if (name != nullptr && ishostname(name) && build(o, "", name, "", o.serverport, path, out, cap) > 0)
      return static_cast<int>(std::strlen(out));
  }
  return build(o, "", kFallbackHost, "", nullptr, path, out, cap);
}

}  // namespace cgi
