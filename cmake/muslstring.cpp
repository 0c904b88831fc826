// The byte searches the programs spend most of their string time in, sixteen
// bytes at a time with SSE2, for the programs linked against musl on x86-64
// (cmake/libc.cmake).  musl's own are portable C that take eight bytes a
// step; the XML reader and the intake call them thousands of times a
// request.  Linked before musl's library, these definitions are the ones
// the programs (and musl itself) use.
//
// Each search reads whole aligned 16-byte blocks, so it may read bytes
// before the start or after the end of the text, never past the aligned
// block that holds a byte it had to read: such a block never crosses a
// page, so the reads stay inside mapped memory.
//
// Their names in this file (muslstring::...) are what the unit test calls;
// the C library's names are given to the same code below when
// MUSLSTRING_LIBC_NAMES is defined (the build of the programs does).
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace muslstring {

namespace {

constexpr std::uintptr_t kBlock = 16;

inline const char* alignedbelow(const void* p) {
  return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlock - 1));
}

inline unsigned maskof(const char* block, __m128i wanted) {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
}

inline unsigned maskof2(const char* block, __m128i a, __m128i b) {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
}

}  // namespace

std::size_t length(const char* s) {
  const __m128i zero = _mm_setzero_si128();
  const char* block = alignedbelow(s);
  // The bytes of the first block before s do not count.
  unsigned mask = maskof(block, zero) >> (s - block);
  if (mask != 0) return static_cast<std::size_t>(__builtin_ctz(mask));
  for (;;) {
    block += kBlock;
    mask = maskof(block, zero);
    if (mask != 0) return static_cast<std::size_t>(block + __builtin_ctz(mask) - s);
  }
}

const void* findbyte(const void* p, int c, std::size_t n) {
  if (n == 0) return nullptr;
  const char* s = static_cast<const char*>(p);
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  const char* block = alignedbelow(s);
  const std::size_t skip = static_cast<std::size_t>(s - block);
  unsigned mask = maskof(block, wanted) >> skip;
  std::size_t seen = kBlock - skip;  // bytes of the text the first block held
  if (mask != 0) {
    const std::size_t at = static_cast<std::size_t>(__builtin_ctz(mask));
    return at < n ? s + at : nullptr;
  }
  while (seen < n) {
    block += kBlock;
    mask = maskof(block, wanted);
    if (mask != 0) {
      const std::size_t at = static_cast<std::size_t>(block + __builtin_ctz(mask) - s);
      return at < n ? s + at : nullptr;
    }
    seen += kBlock;
  }
  return nullptr;
}

// The first c or the terminating zero.
const char* findbyteorend(const char* s, int c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  const char* block = alignedbelow(s);
  unsigned mask = maskof2(block, zero, wanted) >> (s - block);
  if (mask != 0) return s + __builtin_ctz(mask);
  for (;;) {
    block += kBlock;
    mask = maskof2(block, zero, wanted);
    if (mask != 0) return block + __builtin_ctz(mask);
  }
}

}  // namespace muslstring

#if defined(MUSLSTRING_LIBC_NAMES)
extern "C" {

std::size_t strlen(const char* s) { return muslstring::length(s); }

void* memchr(const void* p, int c, std::size_t n) { return const_cast<void*>(muslstring::findbyte(p, c, n)); }

char* strchrnul(const char* s, int c) { return const_cast<char*>(muslstring::findbyteorend(s, c)); }

char* strchr(const char* s, int c) {
  const char* p = muslstring::findbyteorend(s, c);
  return *p == static_cast<char>(c) ? const_cast<char*>(p) : nullptr;
}

}  // extern "C"
#endif
