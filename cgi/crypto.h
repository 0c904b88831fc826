// The hashes, MAC, Base64 and constant-time comparison that authentication
// needs, over Nettle.  Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cgi::crypto {

inline constexpr std::size_t kSha1Size = 20;
inline constexpr std::size_t kSha256Size = 32;
inline constexpr std::size_t kMd5Size = 16;

enum class Hash { md5, sha256 };

inline constexpr std::size_t hashsize(Hash h) { return h == Hash::md5 ? kMd5Size : kSha256Size; }

// SHA-1 over the parts one after the other.
void sha1(const std::string_view* parts, std::size_t count, std::uint8_t out[kSha1Size]);

// MD5 or SHA-256 over the parts one after the other; out holds hashsize(h).
void digest(Hash h, const std::string_view* parts, std::size_t count, std::uint8_t* out);

// HMAC-SHA-256.
void hmacsha256(const std::uint8_t* key, std::size_t keysize, std::string_view message,
                std::uint8_t out[kSha256Size]);

// Decodes Base64 text (with its '=' padding) into out.  Returns the number of
// bytes, or -1 when the text is not Base64 or does not fit capacity.
int base64decode(std::string_view text, std::uint8_t* out, std::size_t capacity);

// Lower-case hex of n bytes into out (2n characters, then a zero).
void hex(const std::uint8_t* bytes, std::size_t n, char* out);

// Decodes exactly 2n hex characters into n bytes; -1 when text is anything else.
int unhex(std::string_view text, std::uint8_t* out, std::size_t n);

// Equality of two n-byte values, taking the same time whatever they hold.
bool equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

}  // namespace cgi::crypto
