// What configd does for each command of the catalogue (ipc/catalogue.h).
#pragma once

#include <cstdint>
#include <string>

#include "configd/state.h"
#include "ipc/catalogue.h"

namespace configd {

struct Context {
  std::int64_t nowms = 0;  // wall clock, milliseconds since the epoch
  std::string advertise;   // host[:port] of the web server, for a factory reset
};

struct Outcome {
  bool changed = false;  // the state was changed and must be saved
  std::string note;      // for the log line: what was done
};

// Runs one command on state.  payload holds the request payload (exactly
// the row's request size); for get and exchange commands it is replaced by
// the reply payload (exactly the row's response size).
Outcome execute(State& state, const kv::Command& command, std::string& payload, const Context& context);

}  // namespace configd
