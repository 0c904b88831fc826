// The discovery mode of the test build discoveryd_modefile: the first line
// of the file that DISCOVERYD_TEST_MODE names ("Discoverable" when it
// cannot be read), so that a test can switch the mode of a running
// responder.  The real build asks KV_GetDiscoveryMode.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "discoveryd/devicestate.h"

namespace discovery {

bool readdiscoverable() {
  const char* path = std::getenv("DISCOVERYD_TEST_MODE");
  if (path == nullptr) return true;
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return true;
  char mode[32] = {};
  const bool got = std::fgets(mode, sizeof mode, f) != nullptr;
  std::fclose(f);
  if (!got) return true;
  mode[std::strcspn(mode, "\r\n")] = 0;
  return std::strcmp(mode, "NonDiscoverable") != 0;
}

}  // namespace discovery
