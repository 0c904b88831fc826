// discoveryd: the camera's WS-Discovery responder (target service).
//
// It answers Probe and Resolve on 239.255.255.250:3702 (and FF02::C with
// --ipv6) on the interfaces it is given, announces the camera with Hello
// and Bye, and learns the scopes, the discovery mode and the MAC address
// from the configuration daemon, which it reads every --poll ms.
#include <signal.h>

#include <csignal>
#include <cstdio>

#include "discoveryd/log.h"
#include "discoveryd/options.h"
#include "discoveryd/responder.h"

namespace {

volatile std::sig_atomic_t stopping = 0;

void onsignal(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
  static discovery::Options options;
  const int parsed = discovery::parseoptions(argc, argv, &options);
  if (parsed > 0) return 0;
  if (parsed < 0) return 2;
  if (options.syslog) discovery::usesyslog();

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

  static discovery::Responder responder(options);
  if (responder.open() != 0) return 1;
  discovery::logline("listening on UDP port 3702 (%d interface%s)", options.interfaces.count,
               options.interfaces.count == 1 ? "" : "s");
  return responder.run(&stopping);
}
