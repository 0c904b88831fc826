// discoveryd's log: one line an event, on standard error ("discoveryd: "
// before it) or, after usesyslog(), to syslog (facility daemon, tag
// discoveryd).
#pragma once

namespace discovery {

void usesyslog();

[[gnu::format(printf, 1, 2)]] void logline(const char* format, ...);

}  // namespace discovery
