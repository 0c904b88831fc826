// notifyd's command line.
#pragma once

namespace notify {

struct Options {
  const char* runtimedir = nullptr;  // nullptr: runtime::runtimedir()
  int pollms = 250;                  // how often the daemon and the store are looked at
  int timeoutms = 3000;              // a consumer's time to take one Notify
  bool verbose = false;
};

// 0 and *o filled; 1 when --help or --version was answered (exit 0); -1
// for a wrong command line (the message is printed; exit 2).
int parseoptions(int argc, char** argv, Options* o);

}  // namespace notify
