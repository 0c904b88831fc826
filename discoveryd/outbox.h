// Messages waiting for their (next) send: a fixed table, no allocation.
// A multicast message is sent kMulticastSends times, each send the same
// bytes (same MessageID and MessageNumber); a unicast one once.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "discoveryd/random.h"
#include "discoveryd/wire.h"

namespace discovery {

inline constexpr int kOutboxSlots = 16;

struct Pending {
  bool used = false;
  bool multicast = false;
  bool ipv6 = false;
  std::int64_t due = 0;  // monotonic ms
  int sendsleft = 0;
  int gap = 0;           // the next repeat's gap (ms)
  int ifindex = 0;       // the interface it leaves by
  sockaddr_storage to{};
  socklen_t tolen = 0;
  // IP_PKTINFO source of a reply: the local address the probe came to.
  std::uint8_t source[16] = {};
  bool hassource = false;
  int length = 0;
  char data[kMaxReply];
};

// The delay of an answer to a probe: random in [kProbeDelayMinMs,
// kProbeDelayMaxMs] when the probe came to the multicast group, none when
// it was sent to this device's own address.
int probeanswerdelay(bool tomulticast, Random& random);

class Outbox {
 public:
  // A free slot (cleared), or nullptr when all are taken.
  Pending* reserve();
  // Schedules a reserved slot: unicast after delayms, once; multicast
  // after a random first delay, kMulticastSends times.
  void schedule(Pending* p, std::int64_t now, int delayms, Random& random);
  // The earliest due time, or -1 when nothing waits.
  std::int64_t nextdue() const;
  // A slot due at now, or nullptr.  After the send call sent().
  Pending* due(std::int64_t now);
  void sent(Pending* p, std::int64_t now, Random& random);
  void dropunicast();
  void clear();
  bool empty() const { return nextdue() < 0; }

 private:
  Pending slots_[kOutboxSlots];
};

}  // namespace discovery
