#include "discoveryd/options.h"

#include "discoveryd/log.h"
#include "onvif/version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace discovery {

namespace {

constexpr char kUsage[] =
    "usage: discoveryd --interface NAME [--interface NAME ...] [--port N] [--ipv6]\n"
    "                  [--poll MS] [--uuid UUID] [--ttl N] [--verbose] [--syslog]\n"
    "       discoveryd --help | --version\n"
    "  --interface NAME  an interface to answer on (repeatable, at least one)\n"
    "  --port N          the web server's port in the XAddrs (default 80, then left out)\n"
    "  --ipv6            also listen on FF02::C\n"
    "  --poll MS         how often the configuration daemon is read (default 2000)\n"
    "  --uuid UUID       the endpoint reference (default: from the first interface's MAC)\n"
    "  --ttl N           TTL of multicast messages (default 1)\n"
    "  --verbose         a line per answer\n"
    "  --syslog          log to syslog (facility daemon, tag discoveryd), not standard error\n"
    "  --help            this text; --version: the version\n";

bool number(const char* text, int lo, int hi, int* out) {
  if (text == nullptr || *text == 0) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

bool isuuid(const char* t) {
  if (std::strlen(t) != 36) return false;
  for (int i = 0; i < 36; ++i) {
    const char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// Also to syslog when it is asked for: a daemon started in the background
// has no standard error that anyone reads.
bool syslogasked = false;

int bad(const char* what, const char* value) {
  std::fprintf(stderr, "discoveryd: %s%s%s\n%s", what, value ? " " : "", value ? value : "", kUsage);
  if (syslogasked) {
    usesyslog();
    logline("refusing to start: %s%s%s", what, value ? " " : "", value ? value : "");
  }
  return -1;
}

}  // namespace

int parseoptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--syslog") == 0) syslogasked = o->syslog = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--interface") == 0) {
      if (v == nullptr || *v == 0 || std::strlen(v) >= IF_NAMESIZE) return bad("bad interface name:", v);
      if (o->interfaces.count == kMaxInterfaces) return bad("too many interfaces:", v);
      std::memcpy(o->interfaces.items[o->interfaces.count++].name, v, std::strlen(v) + 1);
      ++i;
    } else if (std::strcmp(a, "--port") == 0) {
      if (!number(v, 1, 65535, &o->httpport)) return bad("bad port:", v);
      ++i;
    } else if (std::strcmp(a, "--poll") == 0) {
      if (!number(v, 100, 60000, &o->pollms)) return bad("bad poll interval (100 to 60000 ms):", v);
      ++i;
    } else if (std::strcmp(a, "--ttl") == 0) {
      if (!number(v, 1, 255, &o->ttl)) return bad("bad ttl:", v);
      ++i;
    } else if (std::strcmp(a, "--uuid") == 0) {
      if (v == nullptr || !isuuid(v)) return bad("bad uuid:", v);
      for (int k = 0; k < 36; ++k) o->uuid[k] = (v[k] >= 'A' && v[k] <= 'F') ? static_cast<char>(v[k] - 'A' + 'a') : v[k];
      o->uuid[36] = 0;
      ++i;
    } else if (std::strcmp(a, "--ipv6") == 0) {
      o->ipv6 = true;
    } else if (std::strcmp(a, "--verbose") == 0) {
      o->verbose = true;
    } else if (std::strcmp(a, "--syslog") == 0) {
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("discoveryd %s\n", onvif::kVersion);
      return 1;
    } else {
      return bad("unknown option", a);
    }
  }
  if (o->interfaces.count == 0)
    return bad("no interface to serve: give at least one --interface (on a camera, in the defaults file)", nullptr);
  return 0;
}

}  // namespace discovery
