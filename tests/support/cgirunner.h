// Runs a CGI program the way a web server does, for tests.
//
// The program gets exactly the environment given (nothing inherited), the
// given bytes on standard input followed by end of file, and no arguments
// but its own path.  Standard output and standard error are captured
// separately, byte for byte.  A program that does not end within the time
// limit is killed, and the result says so.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct CgiResult {
  bool started = false;  // the program was executed
  std::string error;     // why not, or what went wrong around it
  std::string out;       // standard output
  std::string err;       // standard error
  int exitstatus = -1;   // exit status, or -1 when ended by a signal
  int termsignal = 0;    // the signal that ended it, or 0
  bool timedout = false; // killed for running too long

  std::string describeend() const;  // "exit status 0", "killed by signal 11", ...
};

using Environment = std::vector<std::pair<std::string, std::string>>;

CgiResult runcgi(const std::string& program, const Environment& env, const std::string& input, int timeoutms);

}  // namespace testsupport
