// Where a request's bytes come from and go to.
//
// A CGI run reads its body from standard input, writes its response to
// standard output and finds its variables in the process environment.  A
// FastCGI responder serves many requests in one process and puts each
// request's own streams and parameters here instead; intake and emission
// go only through these calls, so both see one request either way.
#pragma once

#include <cstddef>

namespace cgi {

struct Channel {
  // Up to length bytes of the request body; fewer only at its end.
  std::size_t (*read)(char* buffer, std::size_t length);
  void (*write)(const char* data, std::size_t length);
  // Everything written so far goes to the web server now.
  void (*flush)();
  // A request variable, or nullptr when it is not set.
  const char* (*variable)(const char* name);
};

// The channel of the current request; nullptr restores standard input,
// standard output and the environment.
void usechannel(const Channel* channel);

std::size_t readinput(char* buffer, std::size_t length);
void writeoutput(const char* data, std::size_t length);
void flushoutput();
const char* requestvariable(const char* name);

}  // namespace cgi
