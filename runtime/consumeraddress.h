// A push subscriber's consumer address, as the CGI admits it and notifyd
// connects to it: "http://" host [":" port] [path], the host an IPv4
// literal or an IPv6 literal in brackets.  Host names are refused, so that
// no name is ever resolved and the camera connects only to the address the
// subscriber wrote.
#pragma once

#include <netinet/in.h>

#include <cstddef>

namespace runtime {

struct ConsumerAddress {
  sockaddr_storage address;  // family, address and port
  socklen_t length;
  char hostport[64];  // as it goes into the Host header
  char path[160];     // "/" when the address has none
};

// Whether text is such an address; fills *out when it is.
bool parseconsumer(const char* text, ConsumerAddress* out);

}  // namespace runtime
