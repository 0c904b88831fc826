// The line a request leaves on standard error (the web server's error
// log) when its exchange with the configuration daemon fails: which call,
// and why.  One line a request: the exchanges after the first failure are
// not made.
#pragma once

namespace cgi {

// An ipc::FailureReport (ipc/transport.h) that writes that line.
void reportdaemonfailure(const char* call, int command, int result, int error);

}  // namespace cgi
