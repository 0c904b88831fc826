// notifyd's loop: every poll interval it moves the daemon's messages into
// the event store, frees expired subscriptions, and starts one Notify for
// each push subscription that has messages due and no Notify on its way;
// in between it drives the deliveries.  A consumer that does not answer
// holds only its own delivery, until its deadline; after a failure its
// subscription waits (1, 2, 4 ... up to kMaxQuietS seconds) before the
// next Notify, whose messages the failed one no longer carries.
#pragma once

#include <csignal>

#include "notifyd/delivery.h"
#include "notifyd/options.h"
#include "runtime/eventstore.h"

namespace notify {

inline constexpr int kMaxQuietS = 60;
// Messages in one Notify at most.
inline constexpr int kMaxNotifyMessages = 16;

class Pusher {
 public:
  explicit Pusher(const Options& options) : options_(options) {}
  // Runs until *stopping is set (by a signal that ppoll lets through).
  int run(volatile std::sig_atomic_t* stopping);

 private:
  void look();
  bool compose(runtime::Store& s, runtime::Subscription& sub, Delivery& d, std::int64_t now);

  const Options& options_;
  Delivery deliveries_[runtime::kMaxSubscriptions];  // one per store slot
  char body_[kRequestSize];
  char scratch_[4096];
  bool storewarned_ = false;
};

}  // namespace notify
