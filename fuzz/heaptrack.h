// Frees what the code under test allocated and left behind.
//
// The CGI intake hands its pair list to the process for good and, on a
// failed read, leaves its input buffer allocated: right for a process that
// ends after one request, but a fuzzer calls it millions of times.  Between
// begin() and end() every allocation that is still live is recorded through
// the sanitizer allocator hooks; release() frees exactly those, so nothing
// that belongs to the fuzzer or the C library is touched.  Standard streams
// get static buffers first, so that their first use allocates nothing.
// (Call stdinfeed::install first.)
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace heaptrack {

constexpr std::size_t kSlots = 1u << 18;  // open addressing, far above any input's allocations

struct State {
  const volatile void* slot[kSlots];
  std::size_t used[kSlots];  // indices filled since the last release, in order
  std::size_t usedcount = 0;
  bool active = false;
  bool overflow = false;
};

inline State& state() {
  static State s;
  return s;
}

inline std::size_t hashof(const volatile void* p) {
  return (reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 46;
}

inline void onmalloc(const volatile void* p, std::size_t) {
  State& s = state();
  if (!s.active || p == nullptr) return;
  for (std::size_t i = hashof(p), n = 0; n < kSlots; ++n, i = (i + 1) & (kSlots - 1)) {
    if (s.slot[i] == nullptr || s.slot[i] == reinterpret_cast<const volatile void*>(1)) {
      s.slot[i] = p;
      if (s.usedcount < kSlots) s.used[s.usedcount++] = i; else s.overflow = true;
      return;
    }
  }
  s.overflow = true;
}

inline void onfree(const volatile void* p) {
  State& s = state();
  if (!s.active || p == nullptr) return;
  for (std::size_t i = hashof(p), n = 0; n < kSlots && s.slot[i] != nullptr; ++n, i = (i + 1) & (kSlots - 1)) {
    if (s.slot[i] == p) {
      s.slot[i] = reinterpret_cast<const volatile void*>(1);  // tombstone
      return;
    }
  }
}

inline void install() {
  // Standard input unbuffered: a buffered stream keeps bytes of the last
  // input across the rewind in stdinfeed::feed.
  static char outbuf[BUFSIZ];
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
  __sanitizer_install_malloc_and_free_hooks(onmalloc, onfree);
}

inline void begin() { state().active = true; }
inline void end() { state().active = false; }

// Frees every allocation recorded and still live, and forgets them all.
inline void release() {
  State& s = state();
  s.active = false;
  for (std::size_t k = 0; k < s.usedcount; ++k) {
    const volatile void* p = s.slot[s.used[k]];
    s.slot[s.used[k]] = nullptr;
    if (p != nullptr && p != reinterpret_cast<const volatile void*>(1)) std::free(const_cast<void*>(p));
  }
  s.usedcount = 0;
  if (s.overflow) std::abort();  // more allocations than slots: the harness would leak
}

}  // namespace heaptrack
