// notifyd: pushes the camera's events to the consumers of push
// subscriptions (WS-BaseNotification Subscribe) as wsnt:Notify over HTTP.
//
// The CGI keeps the subscriptions in the event store of the runtime
// directory (runtime/eventstore.h); notifyd reads the same store, moves the
// configuration daemon's messages into it every --poll ms, and posts each
// subscription's messages to the consumer address it gave, and to no other.
#include <signal.h>

#include <csignal>
#include <cstdio>

#include "notifyd/options.h"
#include "notifyd/pusher.h"

namespace {

volatile std::sig_atomic_t stopping = 0;

void onsignal(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
  static notify::Options options;
  const int parsed = notify::parseoptions(argc, argv, &options);
  if (parsed != 0) return parsed > 0 ? 0 : 2;

  // SIGTERM and SIGINT are blocked except inside ppoll(), so a signal can
  // only arrive while the loop waits and is never lost between its checks.
  struct sigaction sa {};
  sa.sa_handler = onsignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, nullptr);

  static notify::Pusher pusher(options);
  std::fprintf(stderr, "notifyd: event store in %s, looking every %d ms\n", options.runtimedir, options.pollms);
  return pusher.run(&stopping);
}
