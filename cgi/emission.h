// Response emission: exactly once per request.
#pragma once

#include <cstddef>

#include "cgi/request.h"

namespace cgi {

// outcome is respond or fail (nextpair at the end of the pairs counts as respond).
// Writes the success response or the fault to stdout; after a success
// response with the apply flag set, notifies the daemon that scopes changed.
void emit(Request& r, Outcome outcome);

// Formats the fault record's document into the response buffer; its length.
std::size_t formatfault(Request& r);

}  // namespace cgi
