// The datagram reader: what discoveryd needs to know of a received
// WS-Discovery message (2005/04, addressing 2004/08, SOAP 1.2).
//
// Only a well-formed Probe or Resolve is of interest; everything else
// (Hello, Bye, ProbeMatches of other devices and of this one, faults,
// another version, broken XML) is reported as kIgnored and dropped by the
// caller without an answer.  The fields are views into the datagram.
#pragma once

#include <cstddef>
#include <string_view>

namespace discovery {

inline constexpr int kMaxProbeTypes = 8;
// Longest MessageID copied into a RelatesTo.
inline constexpr std::size_t kMaxMessageId = 255;

struct QName {
  std::string_view ns, local;
};

struct Message {
  enum Kind : int { kIgnored, kProbe, kResolve };
  Kind kind = kIgnored;
  std::string_view messageid;  // raw text, as written in the datagram; XML text (soapxml::isxmltext)
  // Probe
  bool hastypes = false;
  int ntypes = 0;
  bool toomanytypes = false;
  QName types[kMaxProbeTypes];
  bool hasscopes = false;
  std::string_view scopes;   // raw, white-space separated
  std::string_view matchby;  // empty: the default rule
  // Resolve
  std::string_view address;  // EndpointReference/Address
};

// Reads one datagram.  Returns kProbe or kResolve with msg filled, or
// kIgnored.
Message::Kind readmessage(std::string_view datagram, Message* msg);

}  // namespace discovery
