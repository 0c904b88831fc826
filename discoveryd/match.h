// Whether a Probe is for this device: its Types and its Scopes.
#pragma once

#include <string_view>

#include "discoveryd/message.h"

namespace discovery {

// Absent or empty Types match; otherwise each one must be one of the two
// types this device is: NetworkVideoTransmitter of the ONVIF network WSDL
// namespace and Device of the device WSDL namespace.
bool typesmatch(const Message& probe);

enum class ScopeRule : int {
  kRfc3986,  // also the default and rfc2396: segment-wise prefix
  kStrcmp0,  // the whole text, case-sensitive
  kUnknown,  // a rule this device does not support: nothing matches
};
ScopeRule scoperule(std::string_view matchby);

// One probe scope against one device scope.  rfc3986: scheme and authority
// compared without case, the probe's path a prefix of the device's on whole
// "/" segments (a trailing "/" of the probe's path is not a segment).
bool scopematches(ScopeRule rule, std::string_view probe, std::string_view device);

// The device's scopes as a list of texts.
struct ScopeList {
  const std::string_view* items;
  int count;
};

// Absent or empty Scopes match; otherwise every probe scope must match at
// least one device scope by the probe's rule.
bool scopesmatch(const Message& probe, ScopeList device);

}  // namespace discovery
