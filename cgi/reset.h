// Clearing the per-request storage between the requests of one process.
//
// A CGI gets its Request zero-filled from the program loader.  A process
// that serves many requests clears it after each; most requests use a few
// kilobytes of its ~49 KB, so the large buffers are followed as they are
// written (soapxml/extent.h) and cleared only as far as that, the rest of
// the Request (under 1 KB) whole.
#pragma once

#include "cgi/request.h"

namespace cgi {

// From now on the writes into r's large buffers are followed.  Call it
// while r is still all zero.
void followwrites(Request& r);

// Leaves r as a fresh process has it, every byte zero.  Without
// followwrites(r) first, the buffers are cleared whole.  In builds with
// assertions it checks the whole of r afterwards and ends the process,
// naming the byte, if a write went past what its writer reported.
void clearrequest(Request& r);

}  // namespace cgi
