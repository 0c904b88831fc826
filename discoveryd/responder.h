// The responder: one thread, one poll() loop over the discovery sockets,
// the outbox's send times and the daemon's poll interval.
#pragma once

#include <csignal>
#include <cstdint>

#include "discoveryd/compose.h"
#include "discoveryd/devicestate.h"
#include "discoveryd/message.h"
#include "discoveryd/options.h"
#include "discoveryd/outbox.h"
#include "discoveryd/random.h"

namespace discovery {

class Responder {
 public:
  explicit Responder(const Options& options) : opt_(options), ifs_(options.interfaces) {}
  // Opens the sockets; -1 with a message when it cannot.
  int open();
  // Runs until stop is set (by SIGTERM or SIGINT), then sends the Bye and
  // returns 0.
  int run(volatile std::sig_atomic_t* stop);

 private:
  void beginround();
  void pollstate(std::int64_t now);
  void receive(int sock, std::int64_t now);
  void answer(const Message& m, int sock, const sockaddr_storage& from, socklen_t fromlen, int ifindex,
              const std::uint8_t* localaddr, bool tomulticast, std::int64_t now);
  void announce(MessageKind kind, std::int64_t now);
  void sendpending(std::int64_t now);
  bool metadatachanged(const DeviceState& s) const;
  void rememberxaddrs();
  Outgoing outgoing(MessageKind kind, char (&id)[9 + kUuidText], std::string_view relatesto, int ifindex);

  Options opt_;
  InterfaceSet ifs_;
  int sock4_ = -1;
  int sock6_ = -1;
  Random random_;
  Outbox outbox_;

  bool have_ = false;  // a good state has been read
  DeviceState state_;
  std::uint32_t lastaddrs_[kMaxInterfaces] = {};
  char endpoint_[9 + kUuidText] = {};
  Sender sender_{};
  std::uint32_t messagenumber_ = 0;
  int lastproblem_ = 1;  // the last readdevicestate result, for logging changes only
  char rx_[kMaxDatagram + 1];
};

}  // namespace discovery
