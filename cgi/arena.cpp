// The camera's heap: a small allocator over one fixed arena, in place of the
// C library's, which is larger than the rest of the program's own code.
//
// Allocation is a bump of the arena's top.  The CGI allocates only while it
// reads its input and frees nothing before it exits, and a FastCGI
// responder frees everything a request allocated once the request is
// answered: so a block is freed in place when it is the topmost one, and
// the whole arena is taken back when no block is alive.  Each block carries
// its size in a header; alignment is 16 bytes.  When the arena is full,
// allocation fails with a null pointer, as malloc does.
//
// Built into the camera's program only (ONVIF_ARENA in CMakeLists.txt);
// the test programs and the sanitizer builds keep the library's allocator.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kArenaSize = std::size_t{16} << 20;  // a request body of a few MiB and its copies

struct alignas(kAlign) Header {
  std::size_t size;  // usable bytes of the block
};
static_assert(sizeof(Header) == kAlign, "a header keeps the block aligned");

alignas(kAlign) unsigned char arena[kArenaSize];
std::size_t top = 0;    // bytes of the arena in use
std::size_t live = 0;   // blocks allocated and not freed

Header* headerof(void* p) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - sizeof(Header)); }

bool istopmost(Header* h) {
  return reinterpret_cast<unsigned char*>(h) + sizeof(Header) + h->size == arena + top;
}

void* allocate(std::size_t n) {
  if (n > kArenaSize) return nullptr;
  const std::size_t rounded = (n + kAlign - 1) & ~(kAlign - 1);
  if (rounded + sizeof(Header) > kArenaSize - top) {
    errno = ENOMEM;
    return nullptr;
  }
  Header* h = reinterpret_cast<Header*>(arena + top);
  h->size = rounded;
  top += sizeof(Header) + rounded;
  ++live;
  return h + 1;
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) { return allocate(n); }

void free(void* p) {
  if (p == nullptr || live == 0) return;
  Header* h = headerof(p);
  if (istopmost(h)) top -= sizeof(Header) + h->size;
  if (--live == 0) top = 0;
}

void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > kArenaSize / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = allocate(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}

void* realloc(void* p, std::size_t n) {
  if (p == nullptr) return allocate(n);
  if (n == 0) {
    free(p);
    return nullptr;
  }
  Header* h = headerof(p);
  const std::size_t rounded = (n + kAlign - 1) & ~(kAlign - 1);
  if (rounded <= h->size) return p;
  if (istopmost(h)) {
    // Grows in place.
    if (rounded - h->size > kArenaSize - top) {
      errno = ENOMEM;
      return nullptr;
    }
    top += rounded - h->size;
    h->size = rounded;
    return p;
  }
  void* q = allocate(n);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, h->size);
  free(p);
  return q;
}

}  // extern "C"
