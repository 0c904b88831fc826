// The messages discoveryd sends: Hello, Bye, ProbeMatches, ResolveMatches.
//
// Built with Writer::put from constant pieces and the values, each value
// escaped here for XML where it is text (scopes) and copied as it stands
// where it already is XML text (the RelatesTo, taken from a well-formed
// datagram).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "discoveryd/devicestate.h"
#include "discoveryd/interfaces.h"

namespace discovery {

enum class MessageKind : int { kHello, kBye, kProbeMatches, kResolveMatches };

struct Sender {
  std::string_view endpoint;      // "urn:uuid:..."
  std::uint64_t instanceid;       // seconds since 1970 at start
  std::uint32_t metadataversion;  // bumped on each change of scopes or XAddrs
  int httpport;                   // left out of the XAddrs when 80
};

struct Outgoing {
  MessageKind kind;
  std::string_view messageid;  // "urn:uuid:..."
  std::uint32_t messagenumber;
  std::string_view relatesto;  // ProbeMatches and ResolveMatches
  int firstinterface;          // index of the interface whose address leads the XAddrs
};

// Composes into buf; returns the length, or -1 when it does not fit.
int compose(const Sender& sender, const DeviceState& state, const InterfaceSet& interfaces, const Outgoing& out,
            char* buf, std::size_t capacity);

}  // namespace discovery
