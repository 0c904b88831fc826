// Operation lookup by substring search over the ordered operation table.
#pragma once

#include <cstddef>
#include <string_view>

#include "cgi/request.h"

namespace cgi {

struct Operation {
  std::string_view name;  // the exact text searched for in the pair's value
  Handler handler;
};

inline constexpr std::size_t kOperationCount = 142;

// The table, kOperationCount entries in table order.
const Operation* operations();

// The first entry whose name occurs in value, or nullptr.
const Operation* findoperation(std::string_view value);

// Entries without a handler of their own.
Outcome respondatonce(Request& r);  // answered as not supported: the default fault
Outcome failunspecific(Request& r); // three-level InvalidArgVal fault with empty texts

}  // namespace cgi
