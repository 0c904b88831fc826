// UUIDs in their text form (36 characters and a terminating zero).
#pragma once

#include <cstdint>
#include <string_view>

#include "discoveryd/random.h"

namespace discovery {

inline constexpr int kUuidText = 37;

// A name-based (version 5, SHA-1) UUID of name in the namespace ns.
void uuidv5(const std::uint8_t ns[16], std::string_view name, char out[kUuidText]);
// A random (version 4) UUID.
void uuidv4(Random& random, char out[kUuidText]);

// The namespace of this device's endpoint references: the UUID of a MAC
// address is uuidv5(kMacNamespace, the MAC in lower case, "aa:bb:...").
extern const std::uint8_t kMacNamespace[16];

}  // namespace discovery
