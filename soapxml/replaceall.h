// Copy of a text with every occurrence of a pattern replaced.
#pragma once

#include <cstddef>

namespace soapxml {

// Copies source to dest (capacity bytes, a different buffer), replacing every
// occurrence of pattern by replacement.  Replacements are never searched
// again and occurrences do not overlap.  The result is cut at the capacity
// (always zero-terminated) and the call returns 0.  pattern must not be empty.
int replaceall(const char* source, char* dest, std::size_t capacity, const char* pattern,
               const char* replacement);

}  // namespace soapxml
