// The per-request driver: intake, the per-pair loop over the operation
// table, and emission.
#pragma once

#include "cgi/request.h"

namespace cgi {

inline constexpr const char kDefaultContentType[] = "Content-Type: text/xml; charset=UTF-8\r\n";

// Handles one CGI request with the given storage and returns the process
// exit status (always 0).  r must be zero-filled, as a Request of static
// storage is before its first use: run() does not clear it again.
int run(Request& r);

// Handles one pair: rebuilds the request text, finds the operation and runs
// its handler (or builds the fallback answer).
Outcome handlepair(Request& r, const char* name, const char* value);

// The answer to a pair that names no known operation (WsdlUrl "Other!"),
// also given in the specified form by the operations that only the standard
// form answers.
Outcome fallbackanswer(Request& r);

// The answer to a pair whose operation the device does not carry out:
// env:Receiver / ter:ActionNotSupported in the standard form, the fallback
// answer in the specified form.  Also the handler of the table entries that
// only a route (cgi/routing.cpp) leads to a service's handler.
Outcome noentry(Request& r);

}  // namespace cgi
