// A small pseudo-random generator (xorshift64*) for send delays and fresh
// MessageIDs; seeded once from the kernel.  Not for secrets.
#pragma once

#include <cstdint>

namespace discovery {

class Random {
 public:
  Random();  // seeded from getrandom(), or from the clock and pid
  explicit Random(std::uint64_t seed) : s_(seed ? seed : 1) {}
  std::uint64_t next();
  // Uniform enough in [lo, hi] for delays.
  int between(int lo, int hi);

 private:
  std::uint64_t s_;
};

}  // namespace discovery
