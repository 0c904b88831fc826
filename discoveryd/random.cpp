#include "discoveryd/random.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace discovery {

Random::Random() {
  std::uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    seed = (static_cast<std::uint64_t>(ts.tv_sec) << 32) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
           (static_cast<std::uint64_t>(getpid()) << 16);
  }
  s_ = seed ? seed : 1;
}

std::uint64_t Random::next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return s_ * 0x2545F4914F6CDD1DULL;
}

int Random::between(int lo, int hi) {
  if (hi <= lo) return lo;
  const std::uint32_t span = static_cast<std::uint32_t>(hi - lo) + 1;
  return lo + static_cast<int>(static_cast<std::uint32_t>(next() >> 32) % span);
}

}  // namespace discovery
