// SHA-1 of a short message, for name-based (version 5) UUIDs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace discovery {

void sha1(const std::uint8_t* data, std::size_t length, std::uint8_t digest[20]);

}  // namespace discovery
