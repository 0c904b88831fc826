#include "notifyd/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "onvif/version.h"
#include "runtime/runtimedir.h"

namespace notify {

namespace {


constexpr char kUsage[] =
    "usage: notifyd [--runtime-dir DIR] [--poll MS] [--timeout MS] [--verbose]\n"
    "  --runtime-dir  the directory of the event store (default ONVIF_RUNTIME_DIR, else /var/run/onvif)\n"
    "  --poll         how often the daemon is asked for events, 50 to 5000 ms (default 250)\n"
    "  --timeout      how long a consumer has to take one Notify, 100 to 30000 ms (default 3000)\n"
    "  --verbose      one line per Notify sent\n"
    "  --help         this text; --version: the version\n";

bool number(const char* text, int lo, int hi, int* out) {
  if (text == nullptr || *text == 0) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

int bad(const char* what, const char* value) {
  std::fprintf(stderr, "notifyd: %s%s%s\n%s", what, value ? ": " : "", value ? value : "", kUsage);
  return -1;
}

}  // namespace

int parseoptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("notifyd %s\n", onvif::kVersion);
      return 1;
    } else if (std::strcmp(a, "--runtime-dir") == 0) {
      if (v == nullptr || *v == 0 || std::strlen(v) > runtime::kRuntimeDirMax) return bad("bad runtime directory", v);
      o->runtimedir = v;
      ++i;
    } else if (std::strcmp(a, "--poll") == 0) {
      if (!number(v, 50, 5000, &o->pollms)) return bad("bad poll interval (50 to 5000 ms)", v);
      ++i;
    } else if (std::strcmp(a, "--timeout") == 0) {
      if (!number(v, 100, 30000, &o->timeoutms)) return bad("bad timeout (100 to 30000 ms)", v);
      ++i;
    } else if (std::strcmp(a, "--verbose") == 0) {
      o->verbose = true;
    } else {
      std::fprintf(stderr, "notifyd: unknown option %s\n%s", a, kUsage);
      return -1;
    }
  }
  if (o->runtimedir == nullptr) o->runtimedir = runtime::runtimedir();
  return 0;
}

}  // namespace notify
