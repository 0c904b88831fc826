// The ONVIF device-service CGI: one request in, one response out; or, when
// the web server starts it as a FastCGI application, one request after the
// other in the same process.
#include <unistd.h>

#include <cstdio>

#include "cgi/channel.h"
#include "cgi/commandline.h"
#include "cgi/daemonlog.h"
#include "cgi/dispatch.h"
#include "cgi/fastcgi.h"
#include "ipc/transport.h"
#include "runtime/runtimedir.h"

namespace {
// All per-request storage, reserved once for the life of the process.
cgi::Request request;
// The output buffer, reserved with it: the C library would allocate one at
// the first write, after intake.  It holds a whole response, so a response
// leaves in one write.  musl writes what does not fit together with what
// the buffer holds, in one writev: there the buffer needs to hold only the
// header lines, and the response is not copied into it.
#if defined(ONVIF_LIBC_MUSL)
char output[1024];
#else
char output[cgi::kResponseSize + 1024];
#endif
}  // namespace

int main(int argc, char** argv) {
  if (int status = cgi::commandline(argc, argv); status >= 0) return status;
  ipc::reportfailures(cgi::reportdaemonfailure);
  // The shared state's directory as each request names it.
  runtime::setvariablelookup(cgi::requestvariable);
  if (fastcgi::islistening(STDIN_FILENO)) return fastcgi::serve(STDIN_FILENO, request);
  std::setvbuf(stdout, output, _IOFBF, sizeof output);
  return cgi::run(request);
}
