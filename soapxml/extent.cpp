#include "soapxml/extent.h"

#include <cstdint>

namespace soapxml {

namespace {
Extent* watched = nullptr;
std::size_t watchedcount = 0;
}  // namespace

void watchextents(Extent* extents, std::size_t count) {
  watched = extents;
  watchedcount = extents != nullptr ? count : 0;
}

void notewritten(const char* at, std::size_t length) {
  // Compared as addresses: at may lie in any object.
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(at);
  for (std::size_t i = 0; i < watchedcount; ++i) {
    Extent& e = watched[i];
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(e.begin);
    if (p < begin || p - begin >= e.size) continue;
    const std::size_t offset = static_cast<std::size_t>(p - begin);
    const std::size_t end = length < e.size - offset ? offset + length : e.size;
    if (end > e.written) e.written = end;
    return;
  }
}

}  // namespace soapxml
