// `configd event`: queues one message at the running configd for the
// daemon's PullMessages (the camera's event source).
#pragma once

namespace configd {

// argv[0] is "event".  Returns the exit status: 0 once queued, 1 when
// configd cannot be reached or refuses it, 2 for a wrong command line.
int eventcommand(int argc, char** argv);

}  // namespace configd
