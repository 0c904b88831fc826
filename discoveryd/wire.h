// WS-Discovery over SOAP-over-UDP: groups, port, sizes and send timing.
#pragma once

namespace discovery {

inline constexpr char kGroup4[] = "239.255.255.250";
inline constexpr char kGroup6[] = "ff02::c";
inline constexpr int kPort = 3702;

// Received datagrams larger than this are dropped; sent ones never are.
inline constexpr int kMaxDatagram = 8192;
// Longest message discoveryd composes (8 scopes of 63 characters written
// out in full, 8 addresses, the envelope): well under this.
inline constexpr int kMaxReply = 4096;

// A ProbeMatches to a probe sent to the group goes out once, after a
// random delay in this range, so that the devices that heard the same
// probe do not all answer at once; a probe sent to this device alone
// (unicast) is answered at once.
inline constexpr int kProbeDelayMinMs = 0;
inline constexpr int kProbeDelayMaxMs = 150;
// Multicast messages: the first send after a random delay up to
// kMulticastFirstMaxMs, then repeats, kMulticastSends in all, the gap
// drawn in [kRepeatMinMs, kRepeatMaxMs] and doubled each time up to
// kRepeatUpperMs.
inline constexpr int kMulticastFirstMaxMs = 500;
inline constexpr int kMulticastSends = 4;
inline constexpr int kRepeatMinMs = 50;
inline constexpr int kRepeatMaxMs = 250;
inline constexpr int kRepeatUpperMs = 500;

}  // namespace discovery
