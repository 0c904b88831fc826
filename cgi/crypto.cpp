#include "cgi/crypto.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/memxor.h>
#include <nettle/version.h>

namespace cgi::crypto {

namespace {
const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
}  // namespace

void sha1(const std::string_view* parts, std::size_t count, std::uint8_t out[kSha1Size]) {
  sha1_ctx c;
  sha1_init(&c);
  for (std::size_t i = 0; i < count; ++i) sha1_update(&c, parts[i].size(), bytes(parts[i]));
  sha1_digest(&c, kSha1Size, out);
}

void digest(Hash h, const std::string_view* parts, std::size_t count, std::uint8_t* out) {
  if (h == Hash::md5) {
    md5_ctx c;
    md5_init(&c);
    for (std::size_t i = 0; i < count; ++i) md5_update(&c, parts[i].size(), bytes(parts[i]));
    md5_digest(&c, kMd5Size, out);
  } else {
    sha256_ctx c;
    sha256_init(&c);
    for (std::size_t i = 0; i < count; ++i) sha256_update(&c, parts[i].size(), bytes(parts[i]));
    sha256_digest(&c, kSha256Size, out);
  }
}

void hmacsha256(const std::uint8_t* key, std::size_t keysize, std::string_view message,
                std::uint8_t out[kSha256Size]) {
  hmac_sha256_ctx c;
  hmac_sha256_set_key(&c, keysize, key);
  hmac_sha256_update(&c, message.size(), bytes(message));
  hmac_sha256_digest(&c, kSha256Size, out);
}

int base64decode(std::string_view text, std::uint8_t* out, std::size_t capacity) {
  // Nettle decodes into a destination of BASE64_DECODE_LENGTH of the input;
  // longer inputs than capacity allows are refused before decoding.
  if (BASE64_DECODE_LENGTH(text.size()) > capacity) return -1;
  base64_decode_ctx c;
  base64_decode_init(&c);
  std::size_t n = capacity;
  if (base64_decode_update(&c, &n, out, text.size(), text.data()) == 0) return -1;
  if (base64_decode_final(&c) == 0) return -1;
  return static_cast<int>(n);
}

void hex(const std::uint8_t* b, std::size_t n, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[b[i] >> 4];
    out[2 * i + 1] = kDigits[b[i] & 15];
  }
  out[2 * n] = 0;
}

int unhex(std::string_view text, std::uint8_t* out, std::size_t n) {
  if (text.size() != 2 * n) return -1;
  for (std::size_t i = 0; i < 2 * n; ++i) {
    const char c = text[i];
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return -1;
    if (i % 2 == 0) out[i / 2] = static_cast<std::uint8_t>(v << 4);
    else out[i / 2] = static_cast<std::uint8_t>(out[i / 2] | v);
  }
  return static_cast<int>(n);
}

bool equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) { return memeql_sec(a, b, n) != 0; }

}  // namespace cgi::crypto

// Debian builds Nettle "fat": the few functions that have processor-specific
// forms are reached through one dispatch object, which runs a CPU probe when
// the program starts and links in every form of every cipher and hash of the
// library (AES, ChaCha, Salsa20, SHA-3, SHA-512, UMAC, NEON code) whether it
// is used or not.  Here the three dispatched functions the CGI reaches are
// defined to call their baseline forms directly, so that the dispatch object
// is never linked: the CGI stays small, starts without the probe, and runs
// the same code on every processor of its architecture.
//
// These names are Nettle's internal interface of the 3.8 series; another
// series must be checked before it is built with (the hash vectors of
// the unit tests run on both architectures).
//
// They stand in this file because it is the one that makes the CGI use
// Nettle: the linker meets them before the library.

#if NETTLE_VERSION_MAJOR != 3 || NETTLE_VERSION_MINOR != 8
#error "cgi/crypto.cpp names Nettle 3.8's dispatched functions; check them for this version"
#endif

#if defined(__x86_64__)
#define NETTLE_BASELINE(name) _nettle_##name##_x86_64
#elif defined(__arm__)
#define NETTLE_BASELINE(name) _nettle_##name##_c
#else
#error "no baseline Nettle functions named for this architecture"
#endif

extern "C" {

void NETTLE_BASELINE(sha1_compress)(std::uint32_t* state, const std::uint8_t* data);
void NETTLE_BASELINE(sha256_compress)(std::uint32_t* state, const std::uint8_t* data, const std::uint32_t* k);

void nettle_sha1_compress(std::uint32_t* state, const std::uint8_t* data) { NETTLE_BASELINE(sha1_compress)(state, data); }

void _nettle_sha256_compress(std::uint32_t* state, const std::uint8_t* data, const std::uint32_t* k) {
  NETTLE_BASELINE(sha256_compress)(state, data, k);
}

#if defined(__x86_64__)
void* _nettle_memxor_x86_64(void* dst, const void* src, std::size_t n);
void* nettle_memxor(void* dst, const void* src, std::size_t n) { return _nettle_memxor_x86_64(dst, src, n); }
#endif

}  // extern "C"
