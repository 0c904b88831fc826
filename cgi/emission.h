// Response emission: exactly once per request.
#pragma once

#include "cgi/request.h"

namespace cgi {

// outcome is respond or fail (nextpair at the end of the pairs counts as respond).
// Writes the success response or the fault to stdout; after a success
// response with the apply flag set, notifies the daemon that scopes changed.
void emit(Request& r, Outcome outcome);

}  // namespace cgi
