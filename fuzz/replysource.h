// The daemon as a fuzzed byte stream.
//
// request_fuzz links this replacement of the daemon transport (in place of
// ipc/transport.cpp), so every exchange of a handler takes its reply from
// the input instead of a socket.  Each exchange reads one kind byte:
//
//   kind % 8 == 0, 1   a reply with a correct header: up to capacity payload
//                      bytes follow; fewer than capacity left is a reply cut short
//   kind % 8 == 2, 3   a raw 16-byte header (any magic, any length), then as
//                      many payload bytes as it announces and the input holds
//   kind % 8 == 4      no usable reply (silence, a close, a late reply)
//   kind % 8 == 5      nothing listening
//   kind % 8 == 6, 7   the request could not be sent
//
// An input that has run out is a daemon that is not there.  Every reply is
// judged as the transport judges it: a wrong magic, a length of 0 or less
// or above the capacity, and a payload cut short are "no usable reply"; the
// bytes of a cut payload that did arrive are in the response, as they would
// be after a real read.
#pragma once

#include <cstddef>

namespace replysource {

void reset(const unsigned char* data, std::size_t size);
std::size_t exchanges();  // since the last reset

}  // namespace replysource
