// Calls of the client family that answer without asking the daemon.
#include <cstdio>
#include <cstring>

#include "ipc/kv.h"

namespace {

constexpr char kDiscoveryMode[] = "Discoverable";

int copydiscoverymode(char* out, std::size_t capacity) {
  if (out == nullptr || capacity < sizeof kDiscoveryMode) return -1;
  std::memcpy(out, kDiscoveryMode, sizeof kDiscoveryMode);
  return 0;
}

}  // namespace

int KV_GetSystemLog(const char* logtype, char* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return -1;
  const bool access = logtype != nullptr && std::strcmp(logtype, "Access") == 0;
  int n = std::snprintf(out, capacity,
                        "<tt:SystemLog><tt:Binary></tt:Binary><tt:String>%s</tt:String></tt:SystemLog>",
                        access ? "Access" : "System");
  if (n < 0 || static_cast<std::size_t>(n) >= capacity) {
    out[0] = 0;
    return -1;
  }
  return 0;
}

int KV_GetDiscoveryMode(char* out, std::size_t capacity) { return copydiscoverymode(out, capacity); }
int KV_GetRemoteDiscoveryMode(char* out, std::size_t capacity) { return copydiscoverymode(out, capacity); }

int KV_SetDiscoveryMode(const char*) { return 0; }
int KV_SetRemoteDiscoveryMode(const char*) { return 0; }
