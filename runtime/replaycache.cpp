#include "runtime/replaycache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace runtime {

namespace {

std::uint32_t load32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void store32(std::uint8_t* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The expiry as stored: seconds, clamped to what four bytes hold.
std::uint32_t storedtime(long long t) {
  if (t <= 0) return 0;
  if (t >= 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(t);
}

ReplayEntry entries[kReplayEntries];

bool writeentry(int fd, std::size_t slot) {
  const off_t at = static_cast<off_t>(slot * sizeof(ReplayEntry));
  for (;;) {
    const ssize_t n = ::pwrite(fd, &entries[slot], sizeof(ReplayEntry), at);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof(ReplayEntry));
  }
}

int decide(int fd, const ReplayClaim& claim, long long now) {
  std::memset(entries, 0, sizeof entries);
  std::size_t got = 0;
  while (got < sizeof entries) {
    const ssize_t n = ::pread(fd, reinterpret_cast<char*>(entries) + got, sizeof entries - got,
                              static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kReplayUnusable;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const std::uint32_t today = storedtime(now), latest = storedtime(now + kReplayLongestLife);
  std::size_t owned = 0, room = kReplayEntries;
  for (std::size_t i = 0; i < kReplayEntries; ++i) {
    ReplayEntry& e = entries[i];
    const std::uint32_t expiry = load32(e.expiry);
    if (expiry <= today || expiry > latest) {
      if (room == kReplayEntries) room = i;
      continue;
    }
    if (std::memcmp(e.key, claim.key, kReplayKeySize) == 0) {
      if (claim.counter <= load32(e.counter)) return kReplaySeen;
      store32(e.counter, claim.counter);
      return writeentry(fd, i) ? kReplayNew : kReplayUnusable;
    }
    if (std::memcmp(e.owner, claim.owner, kReplayOwnerSize) == 0) ++owned;
  }
  if (owned >= claim.share || room == kReplayEntries) return kReplayFull;
  ReplayEntry& e = entries[room];
  std::memcpy(e.key, claim.key, kReplayKeySize);
  std::memcpy(e.owner, claim.owner, kReplayOwnerSize);
  store32(e.expiry, storedtime(claim.expiry));
  store32(e.counter, claim.counter);
  return writeentry(fd, room) ? kReplayNew : kReplayUnusable;
}

}  // namespace

int claimonce(const char* path, const ReplayClaim& claim, long long now) {
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "device_service: the replay cache %s cannot be opened: %s\n", path, std::strerror(errno));
    return kReplayUnusable;
  }
  int result = kReplayUnusable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "device_service: the replay cache %s is not a regular file\n", path);
  } else if (::flock(fd, LOCK_EX) == 0) {
    result = decide(fd, claim, now);
    ::flock(fd, LOCK_UN);
    if (result == kReplayUnusable)
      std::fprintf(stderr, "device_service: the replay cache %s cannot be used: %s\n", path, std::strerror(errno));
  } else {
    std::fprintf(stderr, "device_service: the replay cache %s cannot be locked: %s\n", path, std::strerror(errno));
  }
  ::close(fd);
  if (result == kReplayFull)
    std::fprintf(stderr, "device_service: the replay cache %s is full for this user\n", path);
  return result;
}

}  // namespace runtime
