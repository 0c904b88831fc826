// Exclusive use of the daemon port 127.0.0.1:7654 by one test at a time.
//
// The CGI's daemon endpoint is fixed, so every test that plays the daemon
// listens on that one port.  Within one ctest run the tests share the
// RESOURCE_LOCK "daemonport"; across runs (two build trees at once) this
// lock serialises them.  Waiting is bounded: a holder that never lets go
// makes acquire() fail with a message instead of hanging.
#pragma once

#include <string>

namespace testsupport {

class PortLock {
 public:
  PortLock() = default;
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // Waits up to timeout_seconds for the lock.  On failure, error says why.
  bool acquire(int timeout_seconds, std::string* error);
  void release();

 private:
  int fd_ = -1;
};

// Binds and listens on 127.0.0.1:port.  Returns the socket, or -1 with a
// message naming the port when it is taken.
int listenloopback(int port, std::string* error);

inline constexpr int kDaemonPort = 7654;

}  // namespace testsupport
