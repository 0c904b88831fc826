#include "cgi/daemonlog.h"

#include <cstdio>
#include <cstring>

#include "ipc/transport.h"

namespace cgi {

namespace {

const char* what(int result) {
  switch (result) {
    case kIpcNoSocket:
      return "no socket";
    case kIpcNoConnection:
      return "the configuration daemon on 127.0.0.1:7654 cannot be reached";
    case kIpcHeaderNotSent:
    case kIpcPayloadNotSent:
      return "the request could not be sent";
    default:
      return "no usable answer from the configuration daemon";
  }
}

}  // namespace

void reportdaemonfailure(const char* call, int command, int result, int error) {
  // Built on the stack and written in one piece: no allocation after intake.
  char line[256];
  char name[24];
  if (call == nullptr) {
    std::snprintf(name, sizeof name, "command %d", command);
    call = name;
  }
  if (error != 0)
    std::snprintf(line, sizeof line, "device_service: %s (command %d): %s (%s)\n", call, command, what(result),
                  std::strerror(error));
  else
    std::snprintf(line, sizeof line, "device_service: %s (command %d): %s\n", call, command, what(result));
  std::fputs(line, stderr);
}

}  // namespace cgi
