// The subscription reference address: where clients send PullMessages.
#pragma once

#include <cstddef>

namespace events {

// The fixed address used when the request's own address cannot be used.
inline constexpr const char kFallbackSubscriptionAddress[] = "http://127.0.0.1/onvif/device_service";

// Builds "http://" host [":" port] "/onvif/device_service" into out (at most
// cap - 1 characters) from the address the request arrived on, as the web
// server reports it (SERVER_ADDR, SERVER_PORT, SERVER_NAME; nullptr when not
// set).  The host is SERVER_ADDR when it is a plain IPv4 or IPv6 literal
// (IPv6 in brackets), else SERVER_NAME when it is a plain host name; the port
// is left out when it is 80.  When neither gives an address that fits, or the
// port is not a plain decimal port number, out gets the fixed fallback.  No
// text that fails these checks is copied into out.
void subscriptionaddress(const char* serveraddr, const char* serverport, const char* servername, char* out,
                         std::size_t cap);

}  // namespace events
