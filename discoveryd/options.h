// discoveryd's command line.
#pragma once

#include "discoveryd/interfaces.h"
#include "discoveryd/uuid.h"

namespace discovery {

struct Options {
  InterfaceSet interfaces;  // --interface NAME, repeatable, at least one
  int httpport = 80;        // --port: of the XAddrs
  bool ipv6 = false;        // --ipv6: also FF02::C
  int pollms = 2000;        // --poll MS: how often the daemon is read
  char uuid[kUuidText] = {};  // --uuid: the endpoint reference's UUID
  int ttl = 1;              // --ttl: of multicast messages
  bool verbose = false;     // --verbose: a line per answer
  bool syslog = false;      // --syslog: log to syslog
};

// 0 to run; 1 when --help or --version was answered (exit 0); -1 with a
// message on standard error (and syslog, with --syslog) otherwise.
int parseoptions(int argc, char** argv, Options* out);

}  // namespace discovery
