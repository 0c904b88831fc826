// WS-Security UsernameToken: finding it in the SOAP header and checking its
// PasswordDigest.
//
// PasswordDigest = Base64(SHA-1(nonce bytes ‖ Created text ‖ password)),
// where the nonce bytes are the Base64-decoded Nonce and the Created text is
// hashed exactly as it was sent.  The texts are taken from the request as it
// arrived, before any form decoding, since Base64 holds '+', '/' and '='.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cgi {

inline constexpr std::string_view kPasswordDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

struct UsernameToken {
  std::string_view username;
  std::string_view password;  // the element's text
  std::string_view type;      // the Password element's Type attribute, or empty
  std::string_view nonce;     // Base64 text
  std::string_view created;   // the text of wsu:Created
};

// The element with this local name (any prefix) in text: its content, or
// empty when it is missing.  *found says whether it was there; *tag, when
// given, receives its start tag.
std::string_view elementtext(std::string_view text, std::string_view localname, bool* found,
                             std::string_view* tag = nullptr);

// The value of an attribute of that local name in a start tag, or empty.
std::string_view attributevalue(std::string_view tag, std::string_view localname);

// The UsernameToken of Envelope/Header/Security in the request: 1 when there
// is one (t filled), 0 when the request carries none.
int findusernametoken(std::string_view request, UsernameToken& t);

// xs:dateTime (fractions, 'Z' or an offset, none read as UTC) as seconds
// since 1970.  0, or -1 when text is no such date and time.
int parsedatetime(std::string_view text, long long* seconds);

// seconds since 1970 as xs:dateTime in UTC, "YYYY-MM-DDTHH:MM:SSZ" (the
// years 0 to 9999), into out; its length, or -1 when it does not fit or the
// year is outside that range.
int formatdatetime(long long seconds, char* out, std::size_t capacity);

enum TokenResult : int {
  kTokenValid = 0,
  kTokenMalformed = -1,  // not Base64, a digest of the wrong length, a bad Created
  kTokenNotDigest = -2,  // PasswordText, or without Nonce or Created
  kTokenStale = -3,      // Created before now - skew
  kTokenMismatch = -4,   // the digest is not the password's
  kTokenFuture = -5,     // Created after now + skew
};

// Checks the token against password at the time now.  The digest is
// computed and compared in full whenever the token is well formed.
int checktoken(const UsernameToken& t, std::string_view password, long long now, long long skew);

inline constexpr std::size_t kTokenKeySize = 16;

// The token's replay key, made of the values the check uses: the name as
// decoded from its XML text (given), the Base64-decoded nonce bytes and the
// Created instant.  Two texts that decode to the same token have the same
// key.  0, or -1 when the nonce or Created cannot be read.  *created
// receives the instant.
int tokenkey(const UsernameToken& t, std::string_view name, std::uint8_t key[kTokenKeySize], long long* created);

}  // namespace cgi
