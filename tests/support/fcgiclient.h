// A FastCGI web server, as far as tests need one: starts the program with a
// listening socket as standard input (as lighttpd's mod_fastcgi does) and
// sends it requests, one connection each.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/cgirunner.h"

namespace testsupport {

struct FcgiResult {
  bool ended = false;      // FCGI_END_REQUEST arrived
  std::string error;       // what went wrong, when it did not
  std::string out;         // FCGI_STDOUT
  std::string err;         // FCGI_STDERR
  int appstatus = -1;
  int protocolstatus = -1;
};

// The records of one request: FCGI_BEGIN_REQUEST (responder), the parameters
// and the body as FCGI_PARAMS and FCGI_STDIN streams, each closed by an
// empty record.
std::string fcgiencode(unsigned id, const Environment& params, const std::string& input, bool keepconn = false);
// One record of any type, for tests that build odd sequences.
std::string fcgirecord(unsigned type, unsigned id, const std::string& content, unsigned padding = 0);
// Reads the records of bytes for request id into result; returns the bytes
// it took up to and including FCGI_END_REQUEST (0 when it did not arrive).
std::size_t fcgidecode(const std::string& bytes, unsigned id, FcgiResult* result);

class FcgiResponder {
 public:
  FcgiResponder() = default;
  ~FcgiResponder();
  FcgiResponder(const FcgiResponder&) = delete;
  FcgiResponder& operator=(const FcgiResponder&) = delete;

  // Starts program with exactly env, standard input the listening socket,
  // standard output and error into a file (errors()).
  bool start(const std::string& program, const Environment& env, std::string* error);
  // Sends bytes on a new connection (in pieces of at most chunk bytes, with
  // a pause between them when chunk > 0) and reads until the responder
  // closes it or timeoutms pass.
  std::string exchange(const std::string& bytes, int timeoutms, std::size_t chunk = 0) const;
  // A request: fcgiencode, exchange, fcgidecode.
  FcgiResult request(const Environment& params, const std::string& input, int timeoutms) const;
  bool alive();
  // The exit status or -(signal) once it ended; waits up to timeoutms.
  bool waitend(int timeoutms, int* status);
  void stop();
  pid_t pid() const { return pid_; }
  std::string errors() const;  // what it wrote on standard output and error
  const std::string& socketpath() const { return socket_; }

 private:
  pid_t pid_ = -1;
  std::string dir_, socket_;
};

}  // namespace testsupport
