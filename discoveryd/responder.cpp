#include "discoveryd/log.h"
#include "discoveryd/responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "discoveryd/match.h"
#include "discoveryd/wire.h"
#include "ipc/transport.h"

namespace discovery {

namespace {

int udpsocket(int family, int ttl) {
  const int s = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bool ok;
  if (family == AF_INET) {
    const unsigned char t = static_cast<unsigned char>(ttl);
    ok = setsockopt(s, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) == 0 &&
         setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &t, sizeof t) == 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPort);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ok = ok && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  } else {
    ok = setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) == 0 &&
         setsockopt(s, IPPROTO_IPV6, IPV6_RECVPKTINFO, &one, sizeof one) == 0 &&
         setsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &ttl, sizeof ttl) == 0;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(kPort);
    a.sin6_addr = in6addr_any;
    ok = ok && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  if (!ok) {
    close(s);
    return -1;
  }
  return s;
}

bool sendone(int sock, const Pending& p) {
  char control[CMSG_SPACE(sizeof(in6_pktinfo))] = {};
  iovec iov{const_cast<char*>(p.data), static_cast<std::size_t>(p.length)};
  msghdr mh{};
  mh.msg_name = const_cast<sockaddr_storage*>(&p.to);
  mh.msg_namelen = p.tolen;
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = control;
  cmsghdr* c;
  if (!p.ipv6) {
    mh.msg_controllen = CMSG_SPACE(sizeof(in_pktinfo));
    c = CMSG_FIRSTHDR(&mh);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = p.ifindex;
    if (p.hassource) std::memcpy(&info.ipi_spec_dst, p.source, 4);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  } else {
    mh.msg_controllen = CMSG_SPACE(sizeof(in6_pktinfo));
    c = CMSG_FIRSTHDR(&mh);
    c->cmsg_level = IPPROTO_IPV6;
    c->cmsg_type = IPV6_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
    in6_pktinfo info{};
    info.ipi6_ifindex = static_cast<unsigned>(p.ifindex);
    if (p.hassource) std::memcpy(&info.ipi6_addr, p.source, 16);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  return sendmsg(sock, &mh, MSG_DONTWAIT | MSG_NOSIGNAL) == p.length;
}

}  // namespace

int Responder::open() {
  sock4_ = udpsocket(AF_INET, opt_.ttl);
  if (sock4_ < 0) {
    logline("cannot listen on UDP port %d: %s", kPort, std::strerror(errno));
    return -1;
  }
  if (opt_.ipv6) {
    sock6_ = udpsocket(AF_INET6, opt_.ttl);
    if (sock6_ < 0) {
      logline("cannot listen on UDP [::]:%d: %s", kPort, std::strerror(errno));
      return -1;
    }
  }
  refreshinterfaces(&ifs_, sock4_);
  for (int i = 0; i < ifs_.count; ++i)
    if (ifs_.items[i].index == 0) logline("no interface %s (yet)", ifs_.items[i].name);
  return 0;
}

// Every round of daemon reads is one request of the daemon client, with
// its own deadline and failure state.
void Responder::beginround() { ipc::newrequest(); }

void Responder::rememberxaddrs() {
  for (int i = 0; i < ifs_.count; ++i) lastaddrs_[i] = ifs_.items[i].hasaddr ? ifs_.items[i].addr.s_addr : 0;
}

bool Responder::metadatachanged(const DeviceState& s) const {
  if (!samescopes(s, state_)) return true;
  for (int i = 0; i < ifs_.count; ++i)
    if (lastaddrs_[i] != (ifs_.items[i].hasaddr ? ifs_.items[i].addr.s_addr : 0)) return true;
  return false;
}

namespace {

// The call whose exchange failed in this round, for the log line.
const char* failedcall = nullptr;
void notefailure(const char* call, int, int, int) { failedcall = call; }

}  // namespace

void Responder::pollstate(std::int64_t now) {
  ipc::reportfailures(notefailure);
  failedcall = nullptr;
  beginround();
  refreshinterfaces(&ifs_, sock4_);
  DeviceState s;
  const int r = readdevicestate(&s);
  if (r != lastproblem_) {
    if (r == kStateGood) logline("the configuration daemon answers");
    else if (failedcall != nullptr)
      logline("cannot read the configuration daemon: %s failed (%d); %s", failedcall, r,
              have_ ? "keeping the last state" : "answering nothing yet");
    else
      logline("cannot read the configuration daemon (%d); %s", r,
              have_ ? "keeping the last state" : "answering nothing yet");
    lastproblem_ = r;
  }
  if (r != kStateGood) {
    if (have_ && state_.discoverable) joingroups(&ifs_, sock4_, sock6_);
    return;
  }
  if (!have_) {
    have_ = true;
    char uuid[kUuidText];
    if (opt_.uuid[0] != 0) std::memcpy(uuid, opt_.uuid, kUuidText);
    else uuidv5(kMacNamespace, s.mac, uuid);
    std::memcpy(endpoint_, "urn:uuid:", 9);
    std::memcpy(endpoint_ + 9, uuid, kUuidText);
    sender_.endpoint = endpoint_;
    sender_.metadataversion = 1;
    state_ = s;
    rememberxaddrs();
    logline("endpoint %s, %s", endpoint_,
                 s.discoverable ? "discoverable" : "not discoverable");
    if (s.discoverable) {
      joingroups(&ifs_, sock4_, sock6_);
      announce(MessageKind::kHello, now);
    }
    return;
  }
  const bool changed = metadatachanged(s);
  if (changed) ++sender_.metadataversion;
  const bool was = state_.discoverable;
  state_ = s;
  rememberxaddrs();
  if (was && !s.discoverable) {
    logline("now not discoverable: Bye, then silence");
    outbox_.clear();
    announce(MessageKind::kBye, now);
    leavegroups(&ifs_, sock4_, sock6_);
  } else if (!was && s.discoverable) {
    logline("discoverable again: Hello");
    joingroups(&ifs_, sock4_, sock6_);
    announce(MessageKind::kHello, now);
  } else if (s.discoverable) {
    joingroups(&ifs_, sock4_, sock6_);
    if (changed) {
      logline("scopes or addresses changed: MetadataVersion %u, Hello",
                   static_cast<unsigned>(sender_.metadataversion));
      announce(MessageKind::kHello, now);
    }
  }
}

Outgoing Responder::outgoing(MessageKind kind, char (&id)[9 + kUuidText], std::string_view relatesto,
                             int ifindex) {
  std::memcpy(id, "urn:uuid:", 9);
  uuidv4(random_, id + 9);
  return Outgoing{kind, id, ++messagenumber_, relatesto, ifindex};
}

// One message per interface, its own address first, to each group.
void Responder::announce(MessageKind kind, std::int64_t now) {
  for (int i = 0; i < ifs_.count; ++i) {
    const Interface& f = ifs_.items[i];
    if (f.index == 0 || !f.hasaddr) continue;
    for (int family = 0; family < (sock6_ >= 0 ? 2 : 1); ++family) {
      Pending* p = outbox_.reserve();
      if (p == nullptr) {
        logline("outbox full, a multicast message is not sent");
        return;
      }
      char id[9 + kUuidText];
      p->length = compose(sender_, state_, ifs_, outgoing(kind, id, {}, f.index), p->data, sizeof p->data);
      if (p->length < 0) return;
      p->multicast = true;
      p->ipv6 = family == 1;
      p->ifindex = f.index;
      if (!p->ipv6) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kPort);
        inet_pton(AF_INET, kGroup4, &to.sin_addr);
        std::memcpy(&p->to, &to, sizeof to);
        p->tolen = sizeof to;
      } else {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(kPort);
        to.sin6_scope_id = static_cast<unsigned>(f.index);
        inet_pton(AF_INET6, kGroup6, &to.sin6_addr);
        std::memcpy(&p->to, &to, sizeof to);
        p->tolen = sizeof to;
      }
      outbox_.schedule(p, now, 0, random_);
    }
  }
}

void Responder::answer(const Message& m, int sock, const sockaddr_storage& from, socklen_t fromlen, int ifindex,
                       const std::uint8_t* localaddr, bool tomulticast, std::int64_t now) {
  MessageKind kind;
  int delay = 0;
  if (m.kind == Message::kProbe) {
    std::string_view items[kMaxScopes];
    for (int i = 0; i < state_.nscopes; ++i) items[i] = state_.scopes[i];
    if (!typesmatch(m) || !scopesmatch(m, ScopeList{items, state_.nscopes})) return;
    kind = MessageKind::kProbeMatches;
    delay = probeanswerdelay(tomulticast, random_);
  } else {
    if (m.address != endpoint_) return;
    kind = MessageKind::kResolveMatches;
  }
  Pending* p = outbox_.reserve();
  if (p == nullptr) return;  // a burst beyond the table: the sender probes again
  char id[9 + kUuidText];
  p->length = compose(sender_, state_, ifs_, outgoing(kind, id, m.messageid, ifindex), p->data, sizeof p->data);
  if (p->length < 0) return;
  p->ipv6 = sock == sock6_;
  p->ifindex = ifindex;
  p->to = from;
  p->tolen = fromlen;
  std::memcpy(p->source, localaddr, p->ipv6 ? 16 : 4);
  p->hassource = true;
  outbox_.schedule(p, now, delay, random_);
  if (opt_.verbose) logline("%s in %d ms", kind == MessageKind::kProbeMatches ? "ProbeMatches" : "ResolveMatches", delay);
}

void Responder::receive(int sock, std::int64_t now) {
  for (int budget = 0; budget < 64; ++budget) {
    sockaddr_storage from{};
    char control[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(in_pktinfo))];
    iovec iov{rx_, kMaxDatagram};
    msghdr mh{};
    mh.msg_name = &from;
    mh.msg_namelen = sizeof from;
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(sock, &mh, MSG_DONTWAIT);
    if (n < 0) return;
    if ((mh.msg_flags & MSG_TRUNC) != 0 || !have_ || !state_.discoverable) continue;
    int ifindex = 0;
    std::uint8_t local[16] = {};
    bool tomulticast = false;  // sent to the group rather than to this device
    for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c != nullptr; c = CMSG_NXTHDR(&mh, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        ifindex = info.ipi_ifindex;
        std::memcpy(local, &info.ipi_spec_dst, 4);
        tomulticast = IN_MULTICAST(ntohl(info.ipi_addr.s_addr));
      } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
        in6_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        ifindex = static_cast<int>(info.ipi6_ifindex);
        // A reply to the group comes from the interface's own address.
        tomulticast = IN6_IS_ADDR_MULTICAST(&info.ipi6_addr);
        if (!tomulticast) std::memcpy(local, &info.ipi6_addr, 16);
      }
    }
    // Only the interfaces discoveryd was given are served.
    if (interfacebyindex(ifs_, ifindex) == nullptr) continue;
    Message m;
    if (readmessage(std::string_view(rx_, static_cast<std::size_t>(n)), &m) == Message::kIgnored) continue;
    answer(m, sock, from, mh.msg_namelen, ifindex, local, tomulticast, now);
  }
}

void Responder::sendpending(std::int64_t now) {
  for (Pending* p; (p = outbox_.due(now)) != nullptr;) {
    const int sock = p->ipv6 ? sock6_ : sock4_;
    if (!sendone(sock, *p) && opt_.verbose)
      logline("send failed: %s", std::strerror(errno));
    outbox_.sent(p, now, random_);
  }
}

int Responder::run(volatile std::sig_atomic_t* stop) {
  sender_.instanceid = static_cast<std::uint64_t>(std::time(nullptr));
  sender_.httpport = opt_.httpport;
  std::int64_t nextpoll = ipc::monotonicms();
  bool leaving = false;
  for (;;) {
    std::int64_t now = ipc::monotonicms();
    if (*stop && !leaving) {
      leaving = true;
      outbox_.dropunicast();
      if (have_ && state_.discoverable) announce(MessageKind::kBye, now);
      logline("stopping%s", have_ && state_.discoverable ? " after the Bye" : "");
    }
    if (!leaving && now >= nextpoll) {
      pollstate(now);
      now = ipc::monotonicms();
      nextpoll = now + opt_.pollms;
    }
    sendpending(now);
    if (leaving && outbox_.empty()) return 0;
    std::int64_t wake = leaving ? -1 : nextpoll;
    const std::int64_t due = outbox_.nextdue();
    if (due >= 0 && (wake < 0 || due < wake)) wake = due;
    int timeout = wake < 0 ? 1000 : static_cast<int>(wake > now ? wake - now : 0);
    pollfd fds[2] = {{sock4_, POLLIN, 0}, {sock6_, POLLIN, 0}};
    const int nfds = sock6_ >= 0 ? 2 : 1;
    sigset_t none;
    sigemptyset(&none);
    timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
    const int r = ppoll(fds, static_cast<nfds_t>(nfds), &ts, &none);
    if (r <= 0) continue;
    now = ipc::monotonicms();
    for (int i = 0; i < nfds; ++i)
      if ((fds[i].revents & POLLIN) != 0) receive(fds[i].fd, now);
  }
}

}  // namespace discovery
