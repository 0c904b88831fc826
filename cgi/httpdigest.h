// HTTP Digest authentication (RFC 7616, qop "auth", MD5 and SHA-256) with
// nonces that need no server state: hex(time ‖ salt ‖ HMAC-SHA-256(key,
// time ‖ salt ‖ algorithm)), where the salt is random so that no two
// challenges share a nonce, and the algorithm makes a nonce good only for
// the algorithm it was issued for, valid for kNonceLifetime seconds unless ONVIF_NONCE_LIFETIME says
// otherwise.  The key is a random file in the runtime directory, created
// on first use.  That a (nonce, nc) pair is used once is the replay
// cache's part (cgi/auth.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cgi/crypto.h"

namespace cgi {

inline constexpr const char kDigestRealm[] = "ONVIF";
inline constexpr long long kNonceLifetime = 60;
// The nonce key's file in the runtime directory.
inline constexpr const char kNonceKeyName[] = "noncekey";
inline constexpr std::size_t kNonceKeySize = 32;
// 8 bytes of time, 8 of salt and the 32-byte MAC, in hex.
inline constexpr std::size_t kNonceSaltSize = 8;
inline constexpr std::size_t kNonceLength = 2 * (8 + kNonceSaltSize + crypto::kSha256Size);

struct DigestCredentials {
  std::string_view username, realm, nonce, uri, response, qop, nc, cnonce, algorithm;
};

// Parses an Authorization header value "Digest name=value, ...".  0, or -1
// when it is no Digest credentials or a parameter is malformed.
int parsedigest(std::string_view header, DigestCredentials& d);

// The nonce key kept in the folder dir (the file dir/noncekey, created with
// random bytes when missing).  0, or -1 (reported on standard error).
int noncekey(const char* dir, std::uint8_t key[kNonceKeySize]);

// A nonce for the time now, the salt and algorithm h into out
// (kNonceLength + 1 bytes).
void makenonce(const std::uint8_t key[kNonceKeySize], long long now, const std::uint8_t salt[kNonceSaltSize],
               crypto::Hash h, char* out);

enum NonceResult : int { kNonceFresh = 0, kNonceExpired = 1, kNonceForged = -1 };
// Whether nonce was made with this key for algorithm h, and whether it is
// still within lifetime seconds of now; *issued receives its time.
int checknonce(const std::uint8_t key[kNonceKeySize], std::string_view nonce, long long now, crypto::Hash h,
               long long lifetime, long long* issued);

// The algorithm the credentials name: 0 and *h, or -1 for one not offered
// (MD5, also when absent, and SHA-256 are).
int digestalgorithm(const DigestCredentials& d, crypto::Hash* h);

// The nonce count: eight hex digits, not all zero.  0 and *count, or -1.
int noncecount(std::string_view nc, std::uint32_t* count);

// Whether the response is the one the password gives for this method and
// the credentials' own parameters.  The algorithm must be one offered
// (digestalgorithm), and qop "auth".  Computed and compared in full.
bool digestmatches(const DigestCredentials& d, std::string_view method, std::string_view password);

}  // namespace cgi
