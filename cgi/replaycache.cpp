#include "cgi/replaycache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cgi {

namespace {

long long expiryof(const ReplayEntry& e) {
  unsigned long long v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | e.expiry[i];
  return static_cast<long long>(v);
}

void setexpiry(ReplayEntry& e, long long t) {
  const unsigned long long v = static_cast<unsigned long long>(t);
  for (int i = 0; i < 8; ++i) e.expiry[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

ReplayEntry entries[kReplayEntries];

}  // namespace

int rememberonce(const char* path, const std::uint8_t hash[crypto::kSha256Size], long long now, long long expiry) {
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "device_service: the replay cache cannot be opened: %s\n", std::strerror(errno));
    return kReplayUnusable;
  }
  int result = kReplayUnusable;
  if (::flock(fd, LOCK_EX) == 0) {
    std::memset(entries, 0, sizeof entries);
    const ssize_t got = ::pread(fd, entries, sizeof entries, 0);
    if (got >= 0) {
      std::size_t slot = 0;
      long long soonest = 0;
      bool seen = false;
      for (std::size_t i = 0; i < kReplayEntries; ++i) {
        const long long e = expiryof(entries[i]);
        if (e > now && crypto::equal(entries[i].hash, hash, crypto::kSha256Size)) seen = true;
        if (i == 0 || e < soonest) soonest = e, slot = i;
      }
      if (seen) {
        result = kReplaySeen;
      } else {
        ReplayEntry& e = entries[slot];
        std::memcpy(e.hash, hash, crypto::kSha256Size);
        setexpiry(e, expiry);
        const off_t at = static_cast<off_t>(slot * sizeof(ReplayEntry));
        if (::pwrite(fd, &e, sizeof e, at) == static_cast<ssize_t>(sizeof e)) result = kReplayNew;
      }
    }
    ::flock(fd, LOCK_UN);
  }
  if (result == kReplayUnusable) std::fprintf(stderr, "device_service: the replay cache cannot be used\n");
  ::close(fd);
  return result;
}

}  // namespace cgi
