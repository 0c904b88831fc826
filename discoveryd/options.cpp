#include "discoveryd/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace discovery {

namespace {

constexpr char kUsage[] =
    "usage: discoveryd --interface NAME [--interface NAME ...] [--port N] [--ipv6]\n"
    "                  [--poll MS] [--uuid UUID] [--ttl N] [--verbose]\n";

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

int bad(const char* what, const char* value) {
  std::fprintf(stderr, "discoveryd: %s%s%s\n%s", what, value ? ": " : "", value ? value : "", kUsage);
  return -1;
}

}  // namespace

int parseoptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--interface") == 0) {
      if (v == nullptr || *v == 0 || std::strlen(v) >= IF_NAMESIZE) return bad("bad interface name", v);
      if (o->interfaces.count == kMaxInterfaces) return bad("too many interfaces", v);
      std::memcpy(o->interfaces.items[o->interfaces.count++].name, v, std::strlen(v) + 1);
      ++i;
    } else if (std::strcmp(a, "--port") == 0) {
      if (!number(v, 1, 65535, &o->httpport)) return bad("bad port", v);
      ++i;
    } else if (std::strcmp(a, "--poll") == 0) {
      if (!number(v, 100, 60000, &o->pollms)) return bad("bad poll interval (100 to 60000 ms)", v);
      ++i;
    } else if (std::strcmp(a, "--ttl") == 0) {
      if (!number(v, 1, 255, &o->ttl)) return bad("bad ttl", v);
      ++i;
    } else if (std::strcmp(a, "--uuid") == 0) {
      if (v == nullptr || !isuuid(v)) return bad("bad uuid", v);
      for (int k = 0; k < 36; ++k) o->uuid[k] = (v[k] >= 'A' && v[k] <= 'F') ? static_cast<char>(v[k] - 'A' + 'a') : v[k];
      o->uuid[36] = 0;
      ++i;
    } else if (std::strcmp(a, "--ipv6") == 0) {
      o->ipv6 = true;
    } else if (std::strcmp(a, "--verbose") == 0) {
      o->verbose = true;
    } else {
      return bad("unknown argument", a);
    }
  }
  if (o->interfaces.count == 0) return bad("at least one --interface is needed", nullptr);
  return 0;
}

}  // namespace discovery
