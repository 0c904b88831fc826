#include "discoveryd/interfaces.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "discoveryd/wire.h"

namespace discovery {

bool refreshinterfaces(InterfaceSet* set, int sock) {
  bool changed = false;
  for (int i = 0; i < set->count; ++i) {
    Interface& f = set->items[i];
    const int index = static_cast<int>(if_nametoindex(f.name));
    ifreq req{};
    std::memcpy(req.ifr_name, f.name, sizeof f.name);
    req.ifr_addr.sa_family = AF_INET;
    in_addr addr{};
    bool hasaddr = false;
    if (index != 0 && ioctl(sock, SIOCGIFADDR, &req) == 0) {
      sockaddr_in sin;
      std::memcpy(&sin, &req.ifr_addr, sizeof sin);
      addr = sin.sin_addr;
      hasaddr = true;
    }
    if (index != f.index || hasaddr != f.hasaddr || addr.s_addr != f.addr.s_addr) changed = true;
    f.index = index;
    f.addr = addr;
    f.hasaddr = hasaddr;
  }
  return changed;
}

void joingroups(InterfaceSet* set, int sock4, int sock6) {
  for (int i = 0; i < set->count; ++i) {
    Interface& f = set->items[i];
    if (f.index == 0 || !f.hasaddr) continue;
    if (f.joined4 != f.index) {
      ip_mreqn m{};
      inet_pton(AF_INET, kGroup4, &m.imr_multiaddr);
      m.imr_ifindex = f.index;
      const int r = setsockopt(sock4, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
      if (r == 0 || errno == EADDRINUSE) f.joined4 = f.index;
    }
    if (sock6 >= 0 && f.joined6 != f.index) {
      ipv6_mreq m{};
      inet_pton(AF_INET6, kGroup6, &m.ipv6mr_multiaddr);
      m.ipv6mr_interface = static_cast<unsigned>(f.index);
      const int r = setsockopt(sock6, IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof m);
      if (r == 0 || errno == EADDRINUSE) f.joined6 = f.index;
    }
  }
}

void leavegroups(InterfaceSet* set, int sock4, int sock6) {
  for (int i = 0; i < set->count; ++i) {
    Interface& f = set->items[i];
    if (f.joined4 != 0) {
      ip_mreqn m{};
      inet_pton(AF_INET, kGroup4, &m.imr_multiaddr);
      m.imr_ifindex = f.joined4;
      setsockopt(sock4, IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m);
      f.joined4 = 0;
    }
    if (sock6 >= 0 && f.joined6 != 0) {
      ipv6_mreq m{};
      inet_pton(AF_INET6, kGroup6, &m.ipv6mr_multiaddr);
      m.ipv6mr_interface = static_cast<unsigned>(f.joined6);
      setsockopt(sock6, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &m, sizeof m);
      f.joined6 = 0;
    }
  }
}

const Interface* interfacebyindex(const InterfaceSet& set, int index) {
  for (int i = 0; i < set.count; ++i)
    if (set.items[i].index == index && index != 0) return &set.items[i];
  return nullptr;
}

}  // namespace discovery
