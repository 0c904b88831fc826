#include "discoveryd/outbox.h"

namespace discovery {

Pending* Outbox::reserve() {
  for (Pending& p : slots_) {
    if (!p.used) {
      p.used = false;
      p.multicast = p.ipv6 = p.hassource = false;
      p.length = 0;
      p.sendsleft = 0;
      return &p;
    }
  }
  return nullptr;
}

int probeanswerdelay(bool tomulticast, Random& random) {
  return tomulticast ? random.between(kProbeDelayMinMs, kProbeDelayMaxMs) : 0;
}

void Outbox::schedule(Pending* p, std::int64_t now, int delayms, Random& random) {
  p->used = true;
  if (p->multicast) {
    p->due = now + random.between(0, kMulticastFirstMaxMs);
    p->sendsleft = kMulticastSends;
    p->gap = random.between(kRepeatMinMs, kRepeatMaxMs);
  } else {
    p->due = now + delayms;
    p->sendsleft = 1;
  }
}

std::int64_t Outbox::nextdue() const {
  std::int64_t best = -1;
  for (const Pending& p : slots_)
    if (p.used && (best < 0 || p.due < best)) best = p.due;
  return best;
}

Pending* Outbox::due(std::int64_t now) {
  for (Pending& p : slots_)
    if (p.used && p.due <= now) return &p;
  return nullptr;
}

void Outbox::sent(Pending* p, std::int64_t now, Random&) {
  if (--p->sendsleft <= 0) {
    p->used = false;
    return;
  }
  p->due = now + p->gap;
  p->gap = p->gap * 2 > kRepeatUpperMs ? kRepeatUpperMs : p->gap * 2;
}

void Outbox::dropunicast() {
  for (Pending& p : slots_)
    if (!p.multicast) p.used = false;
}

void Outbox::clear() {
  for (Pending& p : slots_) p.used = false;
}

}  // namespace discovery
