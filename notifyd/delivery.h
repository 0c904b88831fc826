// One Notify on its way to a consumer: a non-blocking HTTP POST over its
// own TCP connection, with one deadline for connecting, sending and the
// answer's status line.  A delivery is never retried.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/consumeraddress.h"

namespace notify {

// The whole request: the HTTP header and the Notify document.
inline constexpr std::size_t kRequestSize = 20480;

struct Delivery {
  enum class State { idle, connecting, sending, receiving, done, failed };
  State state = State::idle;
  std::uint32_t id = 0;      // the subscription
  int messages = 0;          // in the Notify
  int fd = -1;
  std::int64_t deadline = 0;  // monotonic milliseconds
  std::size_t length = 0, sent = 0;
  char request[kRequestSize];
  char status[16];  // the start of the answer: "HTTP/1.1 200"
  std::size_t got = 0;
};

// Starts sending d.request (d.length bytes) to the consumer: a
// non-blocking connect.  State failed when it cannot even begin.
void startdelivery(Delivery& d, const runtime::ConsumerAddress& to, std::int64_t deadline);

// The events poll() wants for d's socket (0 when there is none).
short wantedevents(const Delivery& d);

// Moves d on after poll(): revents for its socket, now on the monotonic
// clock.  Ends in done (a 2xx answer) or failed (anything else, the
// deadline included); the socket is closed then.
void stepdelivery(Delivery& d, short revents, std::int64_t now);

}  // namespace notify
