#include "discoveryd/log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>

namespace discovery {

namespace {
bool tosyslog = false;
}  // namespace

void usesyslog() {
  openlog("discoveryd", LOG_PID, LOG_DAEMON);
  tosyslog = true;
}

void logline(const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (tosyslog) {
    syslog(LOG_INFO, "%s", line);
    return;
  }
  std::fprintf(stderr, "discoveryd: %s\n", line);
}

}  // namespace discovery
