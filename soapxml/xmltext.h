// The character data of an element as text: the five predefined entities
// and character references below 128 decoded, anything else kept as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace soapxml {

// Decodes into out (capacity bytes, zero-terminated).  Returns the length,
// or -1 when it does not fit.
int decodexmltext(std::string_view text, char* out, std::size_t capacity);

}  // namespace soapxml
