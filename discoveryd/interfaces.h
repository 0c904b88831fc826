// The interfaces discoveryd serves (--interface NAME, each named by the
// operator): their index and IPv4 address, looked up again every round,
// and the multicast memberships on them.
#pragma once

#include <net/if.h>
#include <netinet/in.h>

namespace discovery {

inline constexpr int kMaxInterfaces = 8;

struct Interface {
  char name[IF_NAMESIZE] = {};
  int index = 0;           // 0: the interface does not exist (now)
  in_addr addr{};          // its first IPv4 address
  bool hasaddr = false;
  int joined4 = 0;         // the index the IPv4 group was joined on, 0: none
  int joined6 = 0;
};

struct InterfaceSet {
  Interface items[kMaxInterfaces];
  int count = 0;
};

// Looks up index and address of every interface (with sock, any AF_INET
// socket).  Returns true when an address or an index changed.
bool refreshinterfaces(InterfaceSet* set, int sock);

// Joins the WS-Discovery groups on every interface that has an address
// (IPv4 on sock4; FF02::C on sock6 when it is not -1), again after an
// index change.  leavegroups() leaves all of them.
void joingroups(InterfaceSet* set, int sock4, int sock6);
void leavegroups(InterfaceSet* set, int sock4, int sock6);

// The interface with this index, or nullptr.
const Interface* interfacebyindex(const InterfaceSet& set, int index);

}  // namespace discovery
