#include "cgi/httpdigest.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cgi {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool blank(char c) { return c == ' ' || c == '\t'; }

bool sameword(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

int readkey(const char* path, std::uint8_t key[kNonceKeySize]) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = ::read(fd, key, kNonceKeySize);
  ::close(fd);
  return n == static_cast<ssize_t>(kNonceKeySize) ? 0 : -2;
}

// The hex of H(a:b:...) into out.
void hexdigest(crypto::Hash h, const std::string_view* parts, std::size_t count, char* out) {
  std::string_view joined[16];
  std::size_t n = 0;
  for (std::size_t i = 0; i < count && n + 2 <= 16; ++i) {
    if (i > 0) joined[n++] = ":";
    joined[n++] = parts[i];
  }
  std::uint8_t bytes[crypto::kSha256Size];
  crypto::digest(h, joined, n, bytes);
  crypto::hex(bytes, crypto::hashsize(h), out);
}

}  // namespace

int parsedigest(std::string_view header, DigestCredentials& d) {
  d = DigestCredentials{};
  std::size_t at = 0;
  while (at < header.size() && blank(header[at])) ++at;
  if (!sameword(header.substr(at, 6), "Digest") || at + 6 >= header.size() || !blank(header[at + 6])) return -1;
  at += 7;
  while (at < header.size()) {
    while (at < header.size() && (blank(header[at]) || header[at] == ',')) ++at;
    if (at >= header.size()) break;
    const std::size_t eq = header.find('=', at);
    if (eq == npos) return -1;
    std::size_t nameend = eq;
    while (nameend > at && blank(header[nameend - 1])) --nameend;
    const std::string_view name = header.substr(at, nameend - at);
    std::size_t v = eq + 1;
    while (v < header.size() && blank(header[v])) ++v;
    std::string_view value;
    if (v < header.size() && header[v] == '"') {
      std::size_t end = v + 1;
      while (end < header.size() && header[end] != '"') end += header[end] == '\\' ? 2 : 1;
      if (end >= header.size()) return -1;
      value = header.substr(v + 1, end - v - 1);
      at = end + 1;
    } else {
      std::size_t end = v;
      while (end < header.size() && header[end] != ',' && !blank(header[end])) ++end;
      value = header.substr(v, end - v);
      at = end;
    }
    struct { std::string_view name; std::string_view* slot; } const kParameters[] = {
        {"username", &d.username}, {"realm", &d.realm}, {"nonce", &d.nonce},   {"uri", &d.uri},
        {"response", &d.response}, {"qop", &d.qop},     {"nc", &d.nc},         {"cnonce", &d.cnonce},
        {"algorithm", &d.algorithm},
    };
    for (const auto& p : kParameters)
      if (sameword(name, p.name)) *p.slot = value;
  }
  return d.username.empty() || d.nonce.empty() || d.response.empty() ? -1 : 0;
}

int noncekey(const char* dir, std::uint8_t key[kNonceKeySize]) {
  char path[4096], temporary[4096];
  if (std::snprintf(path, sizeof path, "%s/%s", dir, kNonceKeyName) >= static_cast<int>(sizeof path) ||
      std::snprintf(temporary, sizeof temporary, "%s/%s.XXXXXX", dir, kNonceKeyName) >=
          static_cast<int>(sizeof temporary))
    return -1;
  if (readkey(path, key) == 0) return 0;
  // Made whole under another name and then linked into place, so that a
  // request running beside this one reads either no key or the whole key.
  std::uint8_t fresh[kNonceKeySize];
  if (getrandom(fresh, sizeof fresh, 0) != static_cast<ssize_t>(sizeof fresh)) {
    std::fprintf(stderr, "device_service: no random bytes for the nonce key\n");
    return -1;
  }
  const int fd = ::mkstemp(temporary);
  if (fd < 0) {
    std::fprintf(stderr, "device_service: the nonce key cannot be created in %s: %s\n", dir, std::strerror(errno));
    return -1;
  }
  ::fchmod(fd, 0600);
  const bool written = ::write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(fd) == 0;
  ::close(fd);
  if (written && ::link(temporary, path) != 0 && errno != EEXIST)
    std::fprintf(stderr, "device_service: the nonce key cannot be stored: %s\n", std::strerror(errno));
  ::unlink(temporary);
  std::memset(fresh, 0, sizeof fresh);
  const int r = readkey(path, key);
  if (r != 0) std::fprintf(stderr, "device_service: the nonce key %s cannot be read\n", path);
  return r == 0 ? 0 : -1;
}

namespace {

const char* algorithmname(crypto::Hash h) { return h == crypto::Hash::md5 ? "MD5" : "SHA-256"; }

// HMAC(key, time ‖ salt ‖ algorithm) of the nonce's first bytes.
constexpr std::size_t kNonceStart = 8 + kNonceSaltSize;
void noncemac(const std::uint8_t key[kNonceKeySize], const std::uint8_t start[kNonceStart], crypto::Hash h,
              std::uint8_t mac[crypto::kSha256Size]) {
  char message[kNonceStart + 8];
  const char* name = algorithmname(h);
  const std::size_t n = std::strlen(name);
  std::memcpy(message, start, kNonceStart);
  std::memcpy(message + kNonceStart, name, n);
  crypto::hmacsha256(key, kNonceKeySize, std::string_view(message, kNonceStart + n), mac);
}

}  // namespace

void makenonce(const std::uint8_t key[kNonceKeySize], long long now, const std::uint8_t salt[kNonceSaltSize],
               crypto::Hash h, char* out) {
  std::uint8_t bytes[kNonceStart + crypto::kSha256Size];
  const unsigned long long t = static_cast<unsigned long long>(now);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(t >> (56 - 8 * i));
  std::memcpy(bytes + 8, salt, kNonceSaltSize);
  noncemac(key, bytes, h, bytes + kNonceStart);
  crypto::hex(bytes, sizeof bytes, out);
}

int checknonce(const std::uint8_t key[kNonceKeySize], std::string_view nonce, long long now, crypto::Hash h,
               long long lifetime, long long* issued) {
  std::uint8_t bytes[kNonceStart + crypto::kSha256Size], mac[crypto::kSha256Size];
  *issued = 0;
  if (crypto::unhex(nonce, bytes, sizeof bytes) < 0) return kNonceForged;
  noncemac(key, bytes, h, mac);
  if (!crypto::equal(mac, bytes + kNonceStart, sizeof mac)) return kNonceForged;
  unsigned long long t = 0;
  for (int i = 0; i < 8; ++i) t = t << 8 | bytes[i];
  *issued = static_cast<long long>(t);
  if (*issued > now || now - *issued > lifetime) return kNonceExpired;
  return kNonceFresh;
}

int digestalgorithm(const DigestCredentials& d, crypto::Hash* h) {
  if (d.algorithm.empty() || sameword(d.algorithm, "MD5")) *h = crypto::Hash::md5;
  else if (sameword(d.algorithm, "SHA-256")) *h = crypto::Hash::sha256;
  else return -1;
  return 0;
}

int noncecount(std::string_view nc, std::uint32_t* count) {
  if (nc.size() != 8) return -1;
  std::uint32_t v = 0;
  for (char c : nc) {
    const int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    if (d < 0) return -1;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  if (v == 0) return -1;
  *count = v;
  return 0;
}

bool digestmatches(const DigestCredentials& d, std::string_view method, std::string_view password) {
  crypto::Hash h;
  if (digestalgorithm(d, &h) != 0) return false;
  if (d.qop != "auth" || d.nc.empty() || d.cnonce.empty()) return false;
  const std::size_t size = crypto::hashsize(h);
  char ha1[2 * crypto::kSha256Size + 1], ha2[2 * crypto::kSha256Size + 1], expected[2 * crypto::kSha256Size + 1];
  const std::string_view a1[] = {d.username, d.realm, password};
  hexdigest(h, a1, 3, ha1);
  const std::string_view a2[] = {method, d.uri};
  hexdigest(h, a2, 2, ha2);
  const std::string_view r[] = {ha1, d.nonce, d.nc, d.cnonce, d.qop, ha2};
  hexdigest(h, r, 6, expected);
  std::uint8_t want[crypto::kSha256Size], sent[crypto::kSha256Size];
  crypto::unhex(std::string_view(expected, 2 * size), want, size);
  if (crypto::unhex(d.response, sent, size) < 0) return false;
  return crypto::equal(want, sent, size);
}

}  // namespace cgi
