// What discoveryd learns from the configuration daemon, through the same
// client calls the CGI uses: the scope list (KV_GetScopes), the discovery
// mode (KV_GetDiscoveryMode) and the first network interface's MAC
// address (KV_GetNetworkInterfaces).
#pragma once

#include <string_view>

#include "records/device.h"

namespace discovery {

inline constexpr int kMaxScopes = 8;
// A scope item of the daemon (at most 63 characters), every blank written
// as "%20".
inline constexpr int kScopeText = 3 * 63 + 1;

struct DeviceState {
  bool discoverable = false;
  int nscopes = 0;
  char scopes[kMaxScopes][kScopeText] = {};
  char mac[64] = {};  // lower case, as the daemon writes it otherwise
};

// The results of readdevicestate.
inline constexpr int kStateGood = 0;
inline constexpr int kStateNoInterface = -1;  // KV_GetNetworkInterfaces brought no record
inline constexpr int kStateNoScopes = -2;     // KV_GetScopes brought no whole record
inline constexpr int kStateNoMac = -3;        // the interface record has no HwAddress

// One round of reads.  *out is written only when the result is kStateGood.
int readdevicestate(DeviceState* out);

// The discovery mode, through KV_GetDiscoveryMode: true unless the mode
// text is "NonDiscoverable".  Its own file, so that a test build can read
// the mode from elsewhere.
bool readdiscoverable();

bool samescopes(const DeviceState& a, const DeviceState& b);

}  // namespace discovery
