// The device's own address as a request names it: one place decides the
// scheme, the host and the port of every address the service prints (the
// service addresses of GetCapabilities and GetServices, the subscription
// addresses of the event service, anything else that points back here).
//
// A request that came over TLS (the web server sets HTTPS to "on") gets
// "https://" and the port it came to (SERVER_PORT, left out when 443); any
// other request gets "http://" and what it always got.
#pragma once

#include <cstddef>

namespace cgi {

// The path at which every service of the device is reached.
inline constexpr const char kServicePath[] = "/onvif/device_service";

// Room for an address built from a host text of up to 127 characters
// (the daemon's XAddr fields) and kServicePath.
inline constexpr std::size_t kAddressSize = 192;

// The address used when the request's own address cannot be used.
inline constexpr const char kFallbackHost[] = "127.0.0.1";

// What the web server says about how the request reached it.  Each text is
// the CGI variable as set, or nullptr when it is not.
struct Origin {
  bool tls;                // HTTPS is "on"
  const char* serverport;  // SERVER_PORT
  const char* serveraddr;  // SERVER_ADDR
  const char* servername;  // SERVER_NAME
};

// The current request's origin (its CGI variables or FastCGI parameters).
Origin requestorigin();

// The address of the device at a host text that the daemon holds ("host"
// or "host:port", the capability record's XAddr texts), followed by path:
//   plain:  "http://" host path, the host text as it stands
//   TLS:    "https://" host [":" SERVER_PORT] path, the host text's own port
//           replaced by SERVER_PORT (kept when SERVER_PORT is not a plain
//           port number)
// The host text is copied as it is (the template's %s escapes it).  Returns
// the length, or -1 when it does not fit in cap - 1 characters (out is
// then empty).
int deviceaddress(const Origin& origin, const char* host, const char* path, char* out, std::size_t cap);

// The address the request itself arrived on, followed by path: the host is
// SERVER_ADDR when it is a plain IPv4 or IPv6 literal (IPv6 in brackets),
// else SERVER_NAME when it is a plain host name; the port is SERVER_PORT,
// left out when it is the scheme's default (80, or 443 over TLS).  When
// neither gives an address that fits, or SERVER_PORT is not a plain port
// number, the host is kFallbackHost without a port.  No text that fails
// these checks is copied into out.  Returns the length, or -1 when not even
// the fallback fits (out is then empty).
int requestaddress(const Origin& origin, const char* path, char* out, std::size_t cap);

}  // namespace cgi
