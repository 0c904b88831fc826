// Memory of the UsernameTokens already accepted, so that the same token is
// refused when it comes again: a file of kReplayEntries fixed-size entries
// (the token's hash and the time after which it can no longer be valid),
// read and written under flock.  An expired entry is free; when none is
// free the one that expires first is overwritten.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgi/crypto.h"

namespace cgi {

inline constexpr std::size_t kReplayEntries = 256;

struct ReplayEntry {
  std::uint8_t hash[crypto::kSha256Size];
  std::uint8_t expiry[8];  // seconds since 1970, little-endian
};
static_assert(sizeof(ReplayEntry) == 40, "a replay entry is 40 bytes");

enum ReplayResult : int { kReplayNew = 0, kReplaySeen = 1, kReplayUnusable = -1 };

// Records hash until expiry unless it is there already (and not expired).
int rememberonce(const char* path, const std::uint8_t hash[crypto::kSha256Size], long long now, long long expiry);

}  // namespace cgi
