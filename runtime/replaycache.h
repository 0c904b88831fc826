// Memory of the credentials already accepted, so that the same credentials
// are refused when they come again: a file of kReplayEntries fixed-size
// entries in the runtime directory, read and written under an exclusive
// flock, by every CGI process and the FastCGI responder alike.
//
// An entry holds a key (a hash of what the check accepted), its owner (a
// hash of the user's name), the time after which it can no longer pass the
// check, and a counter.  A live entry is never overwritten by another key:
// it stays until its time is over.  Room is shared out by owner, so that
// one account filling its share refuses only its own new credentials.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// 2048 entries of 32 bytes: a 64 KiB file, read whole on each check.
inline constexpr std::size_t kReplayEntries = 2048;
inline constexpr std::size_t kReplayKeySize = 16;
inline constexpr std::size_t kReplayOwnerSize = 8;
// No claim lives longer than this past the time it is made (twice the
// longest Created window a token may have); an entry that claims to is not
// one this program wrote, and its room is free.
inline constexpr long long kReplayLongestLife = 2 * 86400 + 1;
// The cache's file in the runtime directory.
inline constexpr const char kReplayCacheName[] = "replay";

struct ReplayEntry {
  std::uint8_t key[kReplayKeySize];
  std::uint8_t owner[kReplayOwnerSize];
  std::uint8_t expiry[4];   // seconds since 1970, little-endian; 0: free
  std::uint8_t counter[4];  // little-endian
};
static_assert(sizeof(ReplayEntry) == 32, "a replay entry is 32 bytes");
static_assert(offsetof(ReplayEntry, expiry) == 24 && offsetof(ReplayEntry, counter) == 28,
              "a replay entry's fields");

struct ReplayClaim {
  std::uint8_t key[kReplayKeySize];
  std::uint8_t owner[kReplayOwnerSize];
  long long expiry;        // the entry is live while now < expiry
  std::uint32_t counter;   // 0 for credentials used once
  std::size_t share;       // the most live entries one owner may hold
};

enum ReplayResult : int {
  kReplayNew = 0,       // recorded: the credentials are fresh
  kReplaySeen = 1,      // a live entry has the key and a counter not below the claim's
  kReplayFull = 2,      // the owner's share, or the whole file, holds no room
  kReplayUnusable = -1, // the file cannot be opened, locked, read or written (reported)
};

// Accepts the claim once: when no live entry has its key (a new entry is
// written, if the owner's share and the file have room), or when the live
// entry with its key has a lower counter (the counter is raised).
int claimonce(const char* path, const ReplayClaim& claim, long long now);

// The share of each of users accounts.
inline constexpr std::size_t replayshare(std::size_t users) {
  return users == 0 ? kReplayEntries : kReplayEntries / users;
}

}  // namespace runtime
