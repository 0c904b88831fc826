#include "soapxml/replaceall.h"

#include <string_view>

#include "soapxml/writer.h"

namespace soapxml {

namespace {
// Appends as much of s as fits (the copy is cut, never refused).
void putcut(char* dest, std::size_t capacity, std::size_t* len, std::string_view s) {
  std::size_t room = capacity - 1 - *len;
  std::size_t n = s.size() < room ? s.size() : room;
  if (n > 0) std::memcpy(dest + *len, s.data(), n);
  *len += n;
  dest[*len] = 0;
}
}  // namespace

int replaceall(const char* source, char* dest, std::size_t capacity, const char* pattern,
               const char* replacement) {
  if (dest == nullptr || capacity == 0) return 0;
  dest[0] = 0;
  if (source == nullptr) return 0;
  std::string_view src(source);
  std::string_view pat(pattern ? pattern : "");
  std::string_view rep(replacement ? replacement : "");
  std::size_t len = 0;
  std::size_t at = 0;
  while (!pat.empty()) {
    std::size_t hit = src.find(pat, at);
    if (hit == std::string_view::npos) break;
    putcut(dest, capacity, &len, src.substr(at, hit - at));
    putcut(dest, capacity, &len, rep);
    at = hit + pat.size();
  }
  putcut(dest, capacity, &len, src.substr(at));
  notewritten(dest, len);
  return 0;
}

}  // namespace soapxml
