// The camera's one relay output, as the device and the device I/O service
// describe it: the daemon keeps no relays, so these values are fixed.
#pragma once

namespace device {

inline constexpr const char kRelayToken[] = "Output.Test";
inline constexpr const char kRelayMode[] = "Bistable";
inline constexpr const char kRelayDelayTime[] = "PT0S";
inline constexpr const char kRelayIdleState[] = "open";

}  // namespace device
