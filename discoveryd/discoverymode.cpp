#include <cstring>

#include "discoveryd/devicestate.h"
#include "ipc/kv.h"

namespace discovery {

// KV_GetDiscoveryMode is the CGI's own call for GetDiscoveryMode.
bool readdiscoverable() {
  char mode[32] = {};
  if (KV_GetDiscoveryMode(mode) != 0) return true;
  return std::strcmp(mode, "NonDiscoverable") != 0;
}

}  // namespace discovery
