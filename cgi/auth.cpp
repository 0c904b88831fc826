#include "cgi/auth.h"
#include "cgi/channel.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "cgi/credentials.h"
#include "cgi/crypto.h"
#include "cgi/faults.h"
#include "cgi/httpdigest.h"
#include "cgi/intake.h"
#include "cgi/replaycache.h"
#include "cgi/wsse.h"
#include "soapxml/xmltext.h"

namespace cgi {

namespace {

long long skew() {
  const char* s = requestvariable("ONVIF_AUTH_SKEW");
  if (s == nullptr || *s < '0' || *s > '9') return kDefaultSkew;
  return atoisat(s);
}

std::string_view env(const char* name) {
  const char* v = requestvariable(name);
  return v != nullptr ? v : "";
}

// The Digest's uri must name this request.
bool urimatches(std::string_view uri) {
  const char* requesturi = requestvariable("REQUEST_URI");
  if (requesturi != nullptr) return uri == requesturi;
  return uri == env("SCRIPT_NAME");
}

struct Verdict {
  int status;  // 0: authenticated
  int stale;
  UserLevel level;
};

Verdict checkdigest(const char* users, std::string_view header, long long now) {
  DigestCredentials d;
  const bool parsed = parsedigest(header, d) == 0;
  User u;
  const int found = finduser(users, parsed ? d.username : std::string_view(), u);
  std::uint8_t key[kNonceKeySize];
  const int nonce = noncekey(users, key) == 0 ? checknonce(key, d.nonce, now) : kNonceForged;
  std::memset(key, 0, sizeof key);
  const bool match = parsed && digestmatches(d, env("REQUEST_METHOD"), u.password);
  const bool ok = match && found == 1 && nonce != kNonceForged && d.realm == kDigestRealm && urimatches(d.uri);
  std::memset(u.password, 0, sizeof u.password);
  if (!ok) return {401, 0, UserLevel::Anonymous};
  if (nonce == kNonceExpired) return {401, 1, UserLevel::Anonymous};
  return {0, 0, u.level};
}

Verdict checkwsse(const char* users, const UsernameToken& t, long long now) {
  // The name as XML text: "a&amp;b" is the user a&b.
  char name[kMaxUserName + 2];
  const int n = soapxml::decodexmltext(t.username, name, sizeof name);
  User u;
  const int found = finduser(users, n >= 0 ? std::string_view(name, static_cast<std::size_t>(n)) : t.username, u);
  const long long window = skew();
  const int result = checktoken(t, u.password, now, window);
  std::memset(u.password, 0, sizeof u.password);
  if (found != 1 || result != kTokenValid) return {400, 0, UserLevel::Anonymous};
  const char* cache = requestvariable("ONVIF_REPLAY_CACHE");
  if (cache != nullptr && *cache != 0) {
    const std::string_view zero("\0", 1);
    const std::string_view parts[] = {t.username, zero, t.nonce, zero, t.created};
    std::uint8_t hash[crypto::kSha256Size];
    crypto::digest(crypto::Hash::sha256, parts, 5, hash);
    long long created = now;
    parsedatetime(t.created, &created);
    const long long expiry = created + window > now ? created + window : now;
    if (rememberonce(cache, hash, now, expiry) != kReplayNew) return {400, 0, UserLevel::Anonymous};
  }
  return {0, 0, u.level};
}

void authenticate(Request& r, const char* users) {
  r.auth.checked = 1;
  const long long now = static_cast<long long>(std::time(nullptr));
  const std::string_view header = env("HTTP_AUTHORIZATION");
  UsernameToken token;
  const bool hastoken = findusernametoken(rawrequest(), token) == 1;
  if (header.empty() && !hastoken) {
    r.auth.status = 401;
    return;
  }
  UserLevel level = UserLevel::Administrator;
  if (!header.empty()) {
    const Verdict v = checkdigest(users, header, now);
    if (v.status != 0) {
      r.auth.status = v.status;
      r.auth.stale = v.stale;
      return;
    }
    level = v.level;
  }
  if (hastoken) {
    const Verdict v = checkwsse(users, token, now);
    if (v.status != 0) {
      r.auth.status = v.status;
      return;
    }
    // Both given: the lower of the two levels.
    if (v.level < level) level = v.level;
  }
  r.auth.level = static_cast<int>(level);
}

}  // namespace

bool authorize(Request& r, const Operation& op) {
  const char* users = requestvariable("ONVIF_USERS");
  if (users == nullptr) return true;
  const AccessClass access = accessclass(op.name);
  if (access == AccessClass::PRE_AUTH) return true;
  if (r.auth.checked == 0) authenticate(r, users);
  if (r.auth.status == 0 && !allows(static_cast<UserLevel>(r.auth.level), access)) r.auth.status = 400;
  if (r.auth.status == 0) return true;
  fault2(r, subcode::kNotAuthorized, kNotAuthorizedReason, kNotAuthorizedDetail);
  return false;
}

}  // namespace cgi
