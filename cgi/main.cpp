// The ONVIF device-service CGI: one request in, one response out.
#include "cgi/dispatch.h"

#include <cstdio>

namespace {
// All per-request storage, reserved once for the life of the process.
cgi::Request request;
// The output buffer, reserved with it: the C library would allocate one at
// the first write, after intake.  It holds a whole response, so a response
// leaves in one write.
char output[cgi::kResponseSize + 1024];
}  // namespace

int main() {
  std::setvbuf(stdout, output, _IOFBF, sizeof output);
  return cgi::run(request);
}
