#include "cgi/reset.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soapxml/extent.h"

namespace cgi {

namespace {

// The large buffers, in the order they stand in a Request.
enum { kText, kResponse, kWork, kFragment, kScratch, kFollowed };
static_assert(offsetof(Request, text) < offsetof(Request, response) &&
              offsetof(Request, response) < offsetof(Request, work) &&
              offsetof(Request, work) < offsetof(Request, fragment) &&
              offsetof(Request, fragment) < offsetof(Request, scratch));

soapxml::Extent extents[kFollowed];
const Request* followed = nullptr;

void setextents(Request& r, soapxml::Extent (&e)[kFollowed]) {
  e[kText] = {r.text, sizeof r.text, 0};
  e[kResponse] = {r.response, sizeof r.response, 0};
  e[kWork] = {r.work, sizeof r.work, 0};
  e[kFragment] = {r.fragment, sizeof r.fragment, 0};
  e[kScratch] = {r.scratch, sizeof r.scratch, 0};
}

#ifndef NDEBUG
void checkclear(const Request& r, const soapxml::Extent (&e)[kFollowed]) {
  const char* base = reinterpret_cast<const char*>(&r);
  for (std::size_t i = 0; i < sizeof r; ++i) {
    if (base[i] == 0) continue;
    const char* where = "outside the large buffers";
    static const char* const kNames[kFollowed] = {"text", "response", "work", "fragment", "scratch"};
    for (int k = 0; k < kFollowed; ++k)
      if (base + i >= e[k].begin && base + i < e[k].begin + e[k].size) where = kNames[k];
    std::fprintf(stderr,
                 "device_service: byte %zu of the request storage (%s) is not cleared: "
                 "written past what its writer reported\n",
                 i, where);
    std::abort();
  }
}
#endif

}  // namespace

void followwrites(Request& r) {
  setextents(r, extents);
  followed = &r;
  soapxml::watchextents(extents, kFollowed);
}

void clearrequest(Request& r) {
  soapxml::Extent whole[kFollowed];
  const bool isfollowed = followed == &r;
  if (!isfollowed) setextents(r, whole);
  soapxml::Extent (&list)[kFollowed] = isfollowed ? extents : whole;
  char* at = reinterpret_cast<char*>(&r);
  for (soapxml::Extent& e : list) {
    std::memset(at, 0, static_cast<std::size_t>(e.begin - at));
    // A text copied in by other means than the toolkit's writers still
    // ends at its zero.
    std::size_t length = isfollowed ? strnlen(e.begin, e.size) : e.size;
    if (e.written > length) length = e.written;
    std::memset(e.begin, 0, length);
    e.written = 0;
    at = e.begin + e.size;
  }
  std::memset(at, 0, static_cast<std::size_t>(reinterpret_cast<char*>(&r + 1) - at));
#ifndef NDEBUG
  checkclear(r, list);
#endif
}

}  // namespace cgi
