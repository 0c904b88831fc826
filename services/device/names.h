// Checks of host names and addresses that requests of the standard form
// carry.
#pragma once

#include <string_view>

namespace device {

// An RFC 1123 host name: dot-separated labels of 1 to 63 letters, digits and
// hyphens that neither begin nor end with a hyphen, 253 characters at most.
bool ishostname(std::string_view name);

// A dotted-quad IPv4 address: four decimal numbers of 0 to 255, each of one
// to three digits.
bool isipv4address(std::string_view address);

}  // namespace device
