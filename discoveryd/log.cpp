#include "discoveryd/log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace discovery {

namespace {

// The local syslog socket, written to directly: the C library's syslog()
// brings its time-zone code into a static program, most of a hundred
// kilobytes on the camera.  A message without a timestamp is stamped by
// the syslog daemon when it arrives.
constexpr const char kLogSocket[] = "/dev/log";
constexpr int kFacilityDaemon = 3 << 3;
constexpr int kSeverityInfo = 6;

bool tosyslog = false;
int logfd = -1;

void sendsyslog(const char* line) {
  if (logfd < 0) {
    logfd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (logfd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, kLogSocket, sizeof kLogSocket);
    if (connect(logfd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(logfd);
      logfd = -1;
      return;
    }
  }
  char message[600];
  const int n = std::snprintf(message, sizeof message, "<%d>discoveryd[%d]: %s", kFacilityDaemon | kSeverityInfo,
                              static_cast<int>(getpid()), line);
  if (n <= 0) return;
  const std::size_t length = static_cast<std::size_t>(n) < sizeof message ? static_cast<std::size_t>(n)
                                                                          : sizeof message - 1;
  if (send(logfd, message, length, MSG_NOSIGNAL) < 0) {
    // The syslog daemon was restarted: connect again at the next line.
    close(logfd);
    logfd = -1;
  }
}

}  // namespace

void usesyslog() { tosyslog = true; }

void logline(const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (tosyslog) {
    sendsyslog(line);
    return;
  }
  std::fprintf(stderr, "discoveryd: %s\n", line);
}

}  // namespace discovery
