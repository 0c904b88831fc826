// The FastCGI record and name-value pair parsers: any bytes, as a web server
// (or anything else that connects) may send them.  Every record and pair
// found must lie inside the input, and a record's length must account for
// its header, content and padding.
#include <cstddef>
#include <cstdlib>

#include "cgi/fcgirecord.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    fcgi::Record record;
    int n = fcgi::parserecord(data + at, size - at, &record);
    if (n <= 0) break;
    if (static_cast<std::size_t>(n) < fcgi::kHeaderLength + record.contentlength ||
        static_cast<std::size_t>(n) > size - at || record.content != data + at + fcgi::kHeaderLength)
      std::abort();
    std::size_t p = 0;
    while (p < record.contentlength) {
      fcgi::Pair pair;
      long m = fcgi::parsepair(record.content + p, record.contentlength - p, &pair);
      if (m <= 0) break;
      const unsigned char* end = record.content + record.contentlength;
      if (pair.name + pair.namelength > end || pair.value + pair.valuelength > end ||
          static_cast<std::size_t>(m) > record.contentlength - p)
        std::abort();
      p += static_cast<std::size_t>(m);
    }
    at += static_cast<std::size_t>(n);
  }
  return 0;
}
