#include "notifyd/delivery.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace notify {

namespace {

void finish(Delivery& d, Delivery::State state) {
  if (d.fd >= 0) close(d.fd);
  d.fd = -1;
  d.state = state;
}

// "HTTP/1.x 2xx" at the start of the answer.
bool accepted(const Delivery& d) {
  return d.got >= 12 && std::memcmp(d.status, "HTTP/1.", 7) == 0 && d.status[8] == ' ' && d.status[9] == '2';
}

}  // namespace

void startdelivery(Delivery& d, const runtime::ConsumerAddress& to, std::int64_t deadline) {
  d.sent = 0;
  d.got = 0;
  d.deadline = deadline;
  d.fd = socket(to.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (d.fd < 0) return finish(d, Delivery::State::failed);
  if (connect(d.fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) == 0) {
    d.state = Delivery::State::sending;
  } else if (errno == EINPROGRESS) {
    d.state = Delivery::State::connecting;
  } else {
    finish(d, Delivery::State::failed);
  }
}

short wantedevents(const Delivery& d) {
  switch (d.state) {
    case Delivery::State::connecting:
    case Delivery::State::sending: return POLLOUT;
    case Delivery::State::receiving: return POLLIN;
    default: return 0;
  }
}

void stepdelivery(Delivery& d, short revents, std::int64_t now) {
  if (d.fd < 0) return;
  if (d.state == Delivery::State::connecting && (revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    int error = 0;
    socklen_t n = sizeof error;
    if (getsockopt(d.fd, SOL_SOCKET, SO_ERROR, &error, &n) != 0 || error != 0)
      return finish(d, Delivery::State::failed);
    d.state = Delivery::State::sending;
  }
  if (d.state == Delivery::State::sending && (revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    const ssize_t w = send(d.fd, d.request + d.sent, d.length - d.sent, MSG_NOSIGNAL);
    if (w < 0 && errno != EAGAIN && errno != EINTR) return finish(d, Delivery::State::failed);
    if (w > 0) d.sent += static_cast<std::size_t>(w);
    if (d.sent == d.length) d.state = Delivery::State::receiving;
  } else if (d.state == Delivery::State::receiving && (revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    const ssize_t r = recv(d.fd, d.status + d.got, sizeof d.status - d.got, 0);
    if (r < 0 && errno != EAGAIN && errno != EINTR) return finish(d, Delivery::State::failed);
    if (r > 0) d.got += static_cast<std::size_t>(r);
    // The status line is all that is read; the rest of the answer is not.
    if (d.got >= 12 || r == 0) return finish(d, accepted(d) ? Delivery::State::done : Delivery::State::failed);
  }
  if (d.fd >= 0 && now >= d.deadline) finish(d, Delivery::State::failed);
}

}  // namespace notify
