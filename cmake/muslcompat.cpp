// What the compiler's code asks of the C++ runtime for the programs linked
// against musl (cmake/libc.cmake), which link no libstdc++: the guards of
// function-local statics.  Everything else they need is musl's, libgcc's
// or the program's own (cgi/nothrow.cpp: the library's error reports).
//
// A guard is 64 bits (32 on ARM EABI); the compiler's inline check reads
// its first byte (bit 0 of the word on ARM, the same byte on a little-endian
// processor): non-zero once the object is made.  The second byte is taken
// while one thread makes it; another thread that finds it taken waits.
#include <sched.h>

namespace {

unsigned char* bytesof(void* guard) { return static_cast<unsigned char*>(guard); }

}  // namespace

extern "C" {

int __cxa_guard_acquire(void* guard) {
  unsigned char* g = bytesof(guard);
  for (;;) {
    if (__atomic_load_n(&g[0], __ATOMIC_ACQUIRE) != 0) return 0;
    unsigned char idle = 0;
    if (__atomic_compare_exchange_n(&g[1], &idle, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      if (__atomic_load_n(&g[0], __ATOMIC_ACQUIRE) == 0) return 1;
      __atomic_store_n(&g[1], 0, __ATOMIC_RELEASE);  // made while this thread waited
      return 0;
    }
    sched_yield();
  }
}

void __cxa_guard_release(void* guard) {
  unsigned char* g = bytesof(guard);
  __atomic_store_n(&g[0], 1, __ATOMIC_RELEASE);
  __atomic_store_n(&g[1], 0, __ATOMIC_RELEASE);
}

void __cxa_guard_abort(void* guard) { __atomic_store_n(&bytesof(guard)[1], 0, __ATOMIC_RELEASE); }

}  // extern "C"
