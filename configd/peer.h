// Who is on the other end of an accepted loopback TCP connection.
//
// SO_PEERCRED names the peer only on Unix-domain sockets (on a TCP socket
// Linux answers uid -1), so the owner is looked up by the connection's
// four-tuple: a sock_diag (NETLINK_SOCK_DIAG, inet_diag) query for the
// client's own socket, whose answer carries the uid that created it, or,
// where the kernel has no sock_diag, the same line of /proc/net/tcp.
//
// A client socket that no process holds any more (the client closed it
// right after sending) is reported by the kernel as owned by uid 0 with
// inode 0; it counts as not known, so that closing early never passes for
// root.
#pragma once

#include <string>

namespace configd {

// The uid of the process that made the client end of connection fd.  false
// with a reason when it cannot be told.
bool peeruid(int fd, unsigned* uid, std::string* why);

}  // namespace configd
