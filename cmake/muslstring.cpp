// The byte searches the programs spend most of their string time in, for
// the programs linked against musl (cmake/libc.cmake): sixteen bytes a step
// with SSE2 on x86-64, four words a step elsewhere (the camera's ARM).
// musl's own take one word a step, with a per-call set-up that dominates
// the short searches; the XML reader, the intake and emission call them
// thousands of times a request, and emission scans a whole response for
// its length.  Linked before musl's library, these definitions are the ones
// the programs (and musl itself) use.
//
// A search without a count (strlen, strchr) reads whole aligned blocks, so
// it may read bytes before the start or after the end of the text, never
// past the aligned block that holds a byte it had to read: such a block
// never crosses a page, so the reads stay inside mapped memory.  memchr
// reads only inside its count.
//
// Their names in this file (muslstring::...) are what the unit test calls;
// the C library's names are given to the same code below when
// MUSLSTRING_LIBC_NAMES is defined (the build of the programs does).
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace muslstring {

#if defined(__SSE2__)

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

#else  // words

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

// A machine word that may alias the bytes it is read from.
typedef std::uintptr_t __attribute__((__may_alias__)) Word;
constexpr std::size_t kWord = sizeof(Word);
constexpr std::size_t kBlock = 4 * kWord;
constexpr std::uintptr_t kOnes = ~std::uintptr_t{0} / 0xFF;  // 0x01 in every byte
constexpr std::uintptr_t kHighs = kOnes * 0x80;

// Non-zero when a byte of w is zero.
inline std::uintptr_t haszero(std::uintptr_t w) { return (w - kOnes) & ~w & kHighs; }

inline bool aligned(const void* p, std::size_t to) { return reinterpret_cast<std::uintptr_t>(p) % to == 0; }

// The first zero byte, or with Matching the first byte c (match holds c
// in every byte), from s on; s is aligned to a word.  Takes whole words
// until the block is aligned, then four words a step, and stops at the
// word that holds the byte.
template <bool Matching>
inline std::uintptr_t hit(std::uintptr_t w, std::uintptr_t match) {
  return Matching ? haszero(w) | haszero(w ^ match) : haszero(w);
}

// The byte of the word at w that a non-zero hit mask marks first (the
// lowest marked byte is exact: a false mark only ever stands above a true
// one, on a little-endian processor the later bytes).
inline const char* firstmarked(const Word* w, std::uintptr_t mask) {
  return reinterpret_cast<const char*>(w) + (__builtin_ctzl(mask) >> 3);
}

template <bool Matching>
inline const char* scanwords(const char* s, std::uintptr_t match) {
  const Word* w = reinterpret_cast<const Word*>(s);
  for (; !aligned(w, kBlock); ++w)
    if (const std::uintptr_t m = hit<Matching>(*w, match)) return firstmarked(w, m);
  for (;; w += 4) {
    const std::uintptr_t m0 = hit<Matching>(w[0], match), m1 = hit<Matching>(w[1], match);
    const std::uintptr_t m2 = hit<Matching>(w[2], match), m3 = hit<Matching>(w[3], match);
    if ((m0 | m1 | m2 | m3) == 0) continue;
    if (m0 != 0) return firstmarked(w, m0);
    if (m1 != 0) return firstmarked(w + 1, m1);
    if (m2 != 0) return firstmarked(w + 2, m2);
    return firstmarked(w + 3, m3);
  }
}

}  // namespace

std::size_t length(const char* s) {
  const char* p = s;
  for (; !aligned(p, kWord); ++p)
    if (*p == 0) return static_cast<std::size_t>(p - s);
  return static_cast<std::size_t>(scanwords<false>(p, 0) - s);
}

const void* findbyte(const void* from, int c, std::size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(from);
  const unsigned char ch = static_cast<unsigned char>(c);
  for (; n != 0 && !aligned(s, kWord); ++s, --n)
    if (*s == ch) return s;
  const std::uintptr_t k = kOnes * ch;
  const Word* w = reinterpret_cast<const Word*>(s);
  if (ch == 0) {  // strnlen's search, the longest: one operation a word less
    for (; n >= kBlock; w += 4, n -= kBlock)
      if ((haszero(w[0]) | haszero(w[1]) | haszero(w[2]) | haszero(w[3])) != 0) break;
  }
  for (; n >= kBlock; w += 4, n -= kBlock)
    if ((haszero(w[0] ^ k) | haszero(w[1] ^ k) | haszero(w[2] ^ k) | haszero(w[3] ^ k)) != 0) break;
  for (; n >= kWord; ++w, n -= kWord)
    if (const std::uintptr_t m = haszero(*w ^ k)) return firstmarked(w, m);
  for (s = reinterpret_cast<const unsigned char*>(w); n != 0; ++s, --n)
    if (*s == ch) return s;
  return nullptr;
}

const char* findbyteorend(const char* s, int c) {
  const char ch = static_cast<char>(c);
  for (; !aligned(s, kWord); ++s)
    if (*s == 0 || *s == ch) return s;
  return scanwords<true>(s, kOnes * static_cast<unsigned char>(ch));
}

#endif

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
