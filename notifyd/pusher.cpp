#include "notifyd/pusher.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "ipc/transport.h"
#include "runtime/consumeraddress.h"
#include "services/events/eventtime.h"
#include "services/events/events.h"
#include "services/events/subscriptions.h"
#include "soapxml/envelopes.h"
#include "soapxml/namespaces.h"
#include "soapxml/writer.h"

namespace notify {

namespace {

constexpr const char kNotifyStart[] =
    LONG_HEADER_START "<wsa5:Action>" WSN_NOTIFY_ACTION "</wsa5:Action><wsa5:To>%s</wsa5:To>" LONG_HEADER_END
    LONG_BODY_START "<wsnt:Notify>";
constexpr const char kNotifyEnd[] = "</wsnt:Notify>" LONG_END CRLF;
constexpr const char kRequestHead[] =
    "POST %-s HTTP/1.1\r\nHost: %-s\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
    "Content-Length: %d\r\nConnection: close\r\n\r\n";

}  // namespace

bool Pusher::compose(runtime::Store& s, runtime::Subscription& sub, Delivery& d, std::int64_t now) {
  sub.consumer[sizeof sub.consumer - 1] = 0;
  runtime::ConsumerAddress to;
  if (!runtime::parseconsumer(sub.consumer, &to)) {
    // Not one the CGI admits: nothing can ever be sent to it.
    runtime::removesubscription(sub);
    return false;
  }
  body_[0] = 0;
  soapxml::Writer w(body_);
  if (!w.put(events::kEventEnvelope) || !w.printf(kNotifyStart, sub.consumer)) return false;
  // Room kept for the end.
  const std::size_t room = sizeof body_ - sizeof kNotifyEnd;
  int n = 0;
  bool initialized = false;
  for (const runtime::EventMessage* m;
       n < kMaxNotifyMessages && (m = runtime::peekmessage(s, sub, &initialized)) != nullptr; ++n) {
    soapxml::Writer part(body_, room);
    if (!events::writemessage(part, scratch_, sizeof scratch_, *m, initialized, now)) break;
    runtime::takemessage(sub);
  }
  if (n == 0) return false;
  soapxml::Writer end(body_);
  if (!end.put(kNotifyEnd)) return false;
  const std::size_t bodylength = end.length();
  d.request[0] = 0;
  soapxml::Writer request(d.request);
  if (!request.printf(kRequestHead, to.path, to.hostport, static_cast<int>(bodylength)) ||
      !request.put(std::string_view(body_, bodylength)))
    return false;
  d.length = request.length();
  d.messages = n;
  d.id = sub.id;
  startdelivery(d, to, ipc::monotonicms() + options_.timeoutms);
  return true;
}

void Pusher::look() {
  ipc::newrequest();
  runtime::EventStore store;
  if (store.open(options_.runtimedir) != runtime::StoreOpen::ok) {
    if (!storewarned_) std::fprintf(stderr, "notifyd: the event store in %s cannot be opened\n", options_.runtimedir);
    storewarned_ = true;
    return;
  }
  storewarned_ = false;
  runtime::Store& s = store.store();
  events::ingestdaemon(s);
  const std::int64_t now = events::devicetime();
  for (int i = 0; i < runtime::kMaxSubscriptions; ++i) {
    runtime::Subscription& sub = s.subscriptions[i];
    Delivery& d = deliveries_[i];
    const bool ours = sub.id != 0 && sub.id == d.id;
    // A delivery that ended: its outcome goes to its subscription.
    if (d.state == Delivery::State::done || d.state == Delivery::State::failed) {
      if (ours && d.state == Delivery::State::done) {
        sub.failures = 0;
        if (options_.verbose) std::fprintf(stderr, "notifyd: %d message(s) to %s\n", d.messages, sub.consumer);
      } else if (ours) {
        if (sub.failures < 31) ++sub.failures;
        const int wait = sub.failures >= 6 ? kMaxQuietS : 1 << (sub.failures - 1);
        sub.quietuntil = now + (wait < kMaxQuietS ? wait : kMaxQuietS);
        std::fprintf(stderr, "notifyd: %s did not take %d message(s); next try in %d s\n", sub.consumer, d.messages,
                     wait < kMaxQuietS ? wait : kMaxQuietS);
      }
      d.state = Delivery::State::idle;
      d.id = 0;
    }
    if (sub.id == 0) continue;
    if (sub.expires <= now) {
      runtime::removesubscription(sub);
      continue;
    }
    if (sub.kind != runtime::SubscriptionKind::push || d.state != Delivery::State::idle || sub.quietuntil > now)
      continue;
    compose(s, sub, d, now);
  }
}

int Pusher::run(volatile std::sig_atomic_t* stopping) {
  sigset_t open;
  sigemptyset(&open);
  std::int64_t nextlook = 0;
  while (*stopping == 0) {
    std::int64_t now = ipc::monotonicms();
    if (now >= nextlook) {
      look();
      nextlook = now + options_.pollms;
    }
    pollfd fds[runtime::kMaxSubscriptions];
    int slot[runtime::kMaxSubscriptions];
    nfds_t n = 0;
    std::int64_t wake = nextlook;
    for (int i = 0; i < runtime::kMaxSubscriptions; ++i) {
      const short events = wantedevents(deliveries_[i]);
      if (events == 0) continue;
      fds[n] = pollfd{deliveries_[i].fd, events, 0};
      slot[n++] = i;
      if (deliveries_[i].deadline < wake) wake = deliveries_[i].deadline;
    }
    now = ipc::monotonicms();
    const std::int64_t ms = wake > now ? wake - now : 0;
    timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    const int ready = ppoll(fds, n, &timeout, &open);
    if (ready < 0) continue;  // a signal
    now = ipc::monotonicms();
    for (nfds_t k = 0; k < n; ++k) stepdelivery(deliveries_[slot[k]], fds[k].revents, now);
  }
  return 0;
}

}  // namespace notify
