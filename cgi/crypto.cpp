#include "cgi/crypto.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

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
