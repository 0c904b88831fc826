// Response emission: exactly once per request.
#pragma once

#include <cstddef>

#include "cgi/request.h"

namespace cgi {

// The header lines of every answer of the standard form: SOAP 1.2's media
// type, and this program as the server.
inline constexpr const char kStandardContentTypeLine[] = "Content-Type: application/soap+xml; charset=utf-8\r\n";
inline constexpr const char kStandardServerLine[] = "Server: onvif-device-service\r\n";

// outcome is respond or fail (nextpair at the end of the pairs counts as respond).
// Writes the success response or the fault to stdout; after a success
// response with the apply flag set, notifies the daemon that scopes changed.
void emit(Request& r, Outcome outcome);

// Formats the fault record's document into the response buffer; its length.
std::size_t formatfault(Request& r);

}  // namespace cgi
