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
  // PullMessages: the queued event it hands out, or nullptr for none.
  const ONVIF_EVENT_MESSAGES_S* event = nullptr;
};

struct Outcome {
  bool changed = false;  // the state was changed and must be saved
  std::string note;      // for the log line: what was done, or why nothing was
  // The command asks for a change (or an action) that is not carried out:
  // the table is full, or the entry it names does not exist.  The server
  // then sends no reply and closes the connection, so that the client
  // cannot take it for done.  A change that is in place already (a scope
  // that is listed, a configuration that is in the profile, an entry to
  // remove that is not there) is carried out: the state is as asked.
  bool refused = false;
};

// Runs one command on state.  payload holds the request payload (exactly
// the row's request size); for get and exchange commands it is replaced by
// the reply payload (exactly the row's response size).  A refused outcome
// may leave state half changed: the caller discards it.  Get commands (no
// request payload) only read the state.
Outcome execute(State& state, const kv::Command& command, std::string& payload, const Context& context);

}  // namespace configd
