// HTTP Digest authentication (RFC 7616, qop "auth", MD5 and SHA-256) with
// nonces that need no server state: hex(time ‖ HMAC-SHA-256(key, time)),
// valid for kNonceLifetime seconds.  The key is a random file beside the
// credentials file, created on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cgi/crypto.h"

namespace cgi {

inline constexpr const char kDigestRealm[] = "ONVIF";
inline constexpr long long kNonceLifetime = 300;
inline constexpr std::size_t kNonceKeySize = 32;
// 8 bytes of time and the 32-byte MAC, in hex.
inline constexpr std::size_t kNonceLength = 2 * (8 + crypto::kSha256Size);

struct DigestCredentials {
  std::string_view username, realm, nonce, uri, response, qop, nc, cnonce, algorithm;
};

// Parses an Authorization header value "Digest name=value, ...".  0, or -1
// when it is no Digest credentials or a parameter is malformed.
int parsedigest(std::string_view header, DigestCredentials& d);

// The nonce key for the credentials file at userspath (the file
// userspath + ".key", created with random bytes when missing).  0, or -1
// (reported on standard error).
int noncekey(const char* userspath, std::uint8_t key[kNonceKeySize]);

// A nonce for the time now into out (kNonceLength + 1 bytes).
void makenonce(const std::uint8_t key[kNonceKeySize], long long now, char* out);

enum NonceResult : int { kNonceFresh = 0, kNonceExpired = 1, kNonceForged = -1 };
int checknonce(const std::uint8_t key[kNonceKeySize], std::string_view nonce, long long now);

// Whether the response is the one the password gives for this method and
// the credentials' own parameters.  The algorithm must be MD5 (also when
// absent) or SHA-256, and qop "auth".  Computed and compared in full.
bool digestmatches(const DigestCredentials& d, std::string_view method, std::string_view password);

}  // namespace cgi
