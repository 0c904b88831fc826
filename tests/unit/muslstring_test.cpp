// The byte searches of the musl programs (cmake/muslstring.cpp) against
// plain loops: every start alignment, text length and match position near
// the 16-byte block edges, and texts that end at the last byte before an
// unmapped page (a read past the aligned block would fault).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace muslstring {
std::size_t length(const char* s);
const void* findbyte(const void* p, int c, std::size_t n);
const char* findbyteorend(const char* s, int c);
}  // namespace muslstring

namespace {

std::size_t plainlength(const char* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

const void* plainfind(const void* p, int c, std::size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] == static_cast<unsigned char>(c)) return s + i;
  return nullptr;
}

const char* plainfindorend(const char* s, int c) {
  while (*s != 0 && *s != static_cast<char>(c)) ++s;
  return s;
}

TEST(MuslString, AgreeWithPlainLoopsAtEveryAlignment) {
  alignas(16) char buf[128];
  for (std::size_t start = 0; start < 32; ++start) {
    for (std::size_t len = 0; len + start < 90; ++len) {
      for (std::size_t at = 0; at <= len + 1; ++at) {  // at == len: no match before the end
        std::memset(buf, 'a', sizeof buf);
        char* s = buf + start;
        s[len] = 0;
        if (at < len) s[at] = '<';
        if (at == len + 1 && len + start + 1 < sizeof buf) s[len + 1] = '<';  // beyond the end
        SCOPED_TRACE(testing::Message() << "start " << start << " length " << len << " match at " << at);
        ASSERT_EQ(muslstring::length(s), plainlength(s));
        ASSERT_EQ(muslstring::findbyteorend(s, '<'), plainfindorend(s, '<'));
        ASSERT_EQ(muslstring::findbyteorend(s, 0), s + len);
        ASSERT_EQ(muslstring::findbyte(s, '<', len), plainfind(s, '<', len));
        ASSERT_EQ(muslstring::findbyte(s, 0, len + 1), s + len);
        // A byte with the top bit set is a byte like any other.
        ASSERT_EQ(muslstring::findbyte(s, 0xE9, len), nullptr);
      }
    }
  }
}

TEST(MuslString, StopAtAnUnmappedPage) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* base = static_cast<char*>(map);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  char* end = base + page;  // the first byte that may not be read
  for (std::size_t len = 0; len < 40; ++len) {
    SCOPED_TRACE(testing::Message() << "length " << len);
    std::memset(base, 'x', page);
    char* s = end - len - 1;
    s[len] = 0;
    EXPECT_EQ(muslstring::length(s), len);
    EXPECT_EQ(muslstring::findbyteorend(s, '<'), s + len);
    // memchr's count ends the search at the page's end, with no zero.
    EXPECT_EQ(muslstring::findbyte(end - len, '<', len), nullptr);
    if (len > 0) {
      end[-1] = '<';
      EXPECT_EQ(muslstring::findbyte(end - len, '<', len), end - 1);
    }
  }
  munmap(map, 2 * page);
}

}  // namespace
