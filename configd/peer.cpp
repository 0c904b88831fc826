#include "configd/peer.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace configd {

namespace {

struct Tuple {
  sockaddr_in local{};  // configd's end
  sockaddr_in peer{};   // the client's end
};

bool tupleof(int fd, Tuple* t, std::string* why) {
  socklen_t n = sizeof t->local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&t->local), &n) != 0 || t->local.sin_family != AF_INET) {
    *why = "no local IPv4 address";
    return false;
  }
  n = sizeof t->peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&t->peer), &n) != 0 || t->peer.sin_family != AF_INET) {
    *why = std::string("no peer: ") + std::strerror(errno);
    return false;
  }
  return true;
}

enum class Lookup { found, absent, unavailable };

// The sock_diag socket, opened at the first lookup and kept for the next
// ones (one lookup at a time); closed again when it fails, so that the next
// lookup opens a fresh one.
std::mutex diagmutex;
int diagsocket = -1;
unsigned diagsequence = 0;

void dropdiagsocket() {
  if (diagsocket >= 0) close(diagsocket);
  diagsocket = -1;
}

// One inet_diag request for the socket whose local end is the client's
// address and port and whose remote end is ours: the client's socket.
// Answers to earlier requests (one that timed out) are told apart by their
// sequence number and skipped.
Lookup bynetlink(const Tuple& t, unsigned* uid, unsigned* inode, std::string* why) {
  std::lock_guard<std::mutex> lock(diagmutex);
  if (diagsocket < 0) diagsocket = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diagsocket < 0) {
    *why = std::string("sock_diag: ") + std::strerror(errno);
    return Lookup::unavailable;
  }
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = ++diagsequence;
  inet_diag_req_v2& r = message.request;
  r.sdiag_family = AF_INET;
  r.sdiag_protocol = IPPROTO_TCP;
  r.idiag_states = ~0u;
  r.id.idiag_sport = t.peer.sin_port;
  r.id.idiag_dport = t.local.sin_port;
  r.id.idiag_src[0] = t.peer.sin_addr.s_addr;
  r.id.idiag_dst[0] = t.local.sin_addr.s_addr;
  r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(diagsocket, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    *why = std::string("sock_diag: ") + std::strerror(errno);
    dropdiagsocket();
    return Lookup::unavailable;
  }
  alignas(nlmsghdr) char buffer[4096];
  const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(buffer);
  ssize_t n = -1;
  for (;;) {
    pollfd p{diagsocket, POLLIN, 0};
    const int ready = poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      n = -1;
      break;
    }
    n = recv(diagsocket, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n >= 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_seq != message.header.nlmsg_seq) continue;
    break;
  }
  if (n < 0 || !NLMSG_OK(h, static_cast<unsigned>(n))) {
    *why = "sock_diag: no answer";
    dropdiagsocket();
    return Lookup::unavailable;
  }
  if (h->nlmsg_type == NLMSG_ERROR) {
    const int error = reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
    *why = std::string("sock_diag: ") + std::strerror(-error);
    return error == -ENOENT ? Lookup::absent : Lookup::unavailable;
  }
  if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
    *why = "sock_diag: unexpected answer";
    return Lookup::unavailable;
  }
  const inet_diag_msg* m = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(h));
  // The answer must be the client's socket of this very connection.
  if (m->id.idiag_sport != t.peer.sin_port || m->id.idiag_dport != t.local.sin_port ||
      m->id.idiag_src[0] != t.peer.sin_addr.s_addr || m->id.idiag_dst[0] != t.local.sin_addr.s_addr) {
    *why = "sock_diag: the answer names another socket";
    return Lookup::absent;
  }
  *uid = m->idiag_uid;
  *inode = m->idiag_inode;
  return Lookup::found;
}

// The same from /proc/net/tcp: "sl local rem st queues tr tm retrnsmt uid
// timeout inode ...", addresses as hex words in the kernel's byte order.
Lookup byproc(const Tuple& t, unsigned* uid, unsigned* inode, std::string* why) {
  FILE* f = std::fopen("/proc/net/tcp", "re");
  if (f == nullptr) {
    *why += std::string("; /proc/net/tcp: ") + std::strerror(errno);
    return Lookup::unavailable;
  }
  char line[512];
  Lookup result = Lookup::absent;
  if (std::fgets(line, sizeof line, f) != nullptr) {  // the heading
    while (std::fgets(line, sizeof line, f) != nullptr) {
      unsigned laddr = 0, lport = 0, raddr = 0, rport = 0, state = 0, u = 0;
      unsigned long ino = 0;
      if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u %*d %lu", &laddr, &lport, &raddr,
                      &rport, &state, &u, &ino) != 7)
        continue;
      if (laddr == t.peer.sin_addr.s_addr && lport == ntohs(t.peer.sin_port) && raddr == t.local.sin_addr.s_addr &&
          rport == ntohs(t.local.sin_port)) {
        *uid = u;
        *inode = static_cast<unsigned>(ino);
        result = Lookup::found;
        break;
      }
    }
  }
  std::fclose(f);
  if (result == Lookup::absent) *why += "; not in /proc/net/tcp";
  return result;
}

}  // namespace

bool peeruid(int fd, unsigned* uid, std::string* why) {
  Tuple t;
  if (!tupleof(fd, &t, why)) return false;
  unsigned inode = 0;
  Lookup l = bynetlink(t, uid, &inode, why);
  if (l == Lookup::unavailable) l = byproc(t, uid, &inode, why);
  if (l != Lookup::found) return false;
  if (inode == 0) {
    *why = "the client's socket is no longer open";
    return false;
  }
  return true;
}

}  // namespace configd
