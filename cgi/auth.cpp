#include "cgi/auth.h"
#include "cgi/channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "cgi/credentials.h"
#include "cgi/crypto.h"
#include "cgi/faults.h"
#include "cgi/httpdigest.h"
#include "cgi/intake.h"
#include "cgi/wsse.h"
#include "runtime/replaycache.h"
#include "runtime/runtimedir.h"
#include "soapxml/xmltext.h"

namespace cgi {

namespace {

// Why a request was refused, for its line on standard error.
enum class Reason : int {
  none,
  nocredentials,
  malformed,
  unknownuser,
  wrongdigest,
  notdigest,
  replay,
  tooold,
  future,
  leveltoolow,
  stalenonce,
  foreignnonce,
  cachefull,
  unusable,
};

constexpr const char* kReasons[] = {
    "",
    "no credentials",
    "malformed credentials",
    "unknown user",
    "wrong digest",
    "not a password digest",
    "replay",
    "too old",
    "in the future",
    "level too low",
    "stale nonce",
    "nonce not issued for this algorithm",
    "replay cache full",
    "credentials file or runtime directory unusable",
};
static_assert(sizeof kReasons / sizeof kReasons[0] == static_cast<int>(Reason::unusable) + 1, "a text per reason");

std::string_view env(const char* name) {
  const char* v = requestvariable(name);
  return v != nullptr ? v : "";
}

// A number of seconds from the environment: its default when unset; a value
// that is not a whole number from 0 to limit is reported and the default
// used.
long long seconds(const char* name, long long fallback, long long limit) {
  const char* s = requestvariable(name);
  if (s == nullptr) return fallback;
  long long v = 0;
  const char* p = s;
  for (; *p >= '0' && *p <= '9' && v <= limit; ++p) v = v * 10 + (*p - '0');
  if (p == s || *p != 0 || v > limit) {
    std::fprintf(stderr, "device_service: %s is not a whole number of seconds from 0 to %lld; %lld used\n", name,
                 limit, fallback);
    return fallback;
  }
  return v;
}

long long skew() { return seconds("ONVIF_AUTH_SKEW", kDefaultSkew, 86400); }
long long noncelifetime() { return seconds("ONVIF_NONCE_LIFETIME", kNonceLifetime, 86400); }

// The Digest's uri must name this request.
bool urimatches(std::string_view uri) {
  const char* requesturi = requestvariable("REQUEST_URI");
  if (requesturi != nullptr) return uri == requesturi;
  return uri == env("SCRIPT_NAME");
}

// Printable text for a line on standard error: at most 32 bytes of printable
// ASCII, anything else as '?'.
void printable(std::string_view text, char* out, std::size_t capacity) {
  std::size_t n = 0;
  for (char c : text) {
    if (n + 1 >= capacity || n >= 32) break;
    out[n++] = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? c : '?';
  }
  out[n] = 0;
}

// The user name the request's credentials give, as printed on a refusal.
char requestuser[kMaxUserName + 1];

struct Verdict {
  int status;  // 0: authenticated
  int stale;
  UserLevel level;
  Reason reason;
};

constexpr Verdict refusal(int status, Reason reason, int stale = 0) {
  return {status, stale, UserLevel::Anonymous, reason};
}

// The replay cache: ONVIF_REPLAY_CACHE names its file; "off" turns it off;
// unset or empty, it is the runtime directory's.  The folder that holds it
// must be one that only its owner may write.  Returns 1 with the path, 0
// when off, -1 when it cannot be used (reported).
int replaycache(const char* dir, char* path, std::size_t capacity) {
  const std::string_view given = env("ONVIF_REPLAY_CACHE");
  if (given == "off") return 0;
  char folder[runtime::kRuntimeDirMax + 2];
  if (given.empty()) {
    if (std::snprintf(path, capacity, "%s/%s", dir, runtime::kReplayCacheName) >= static_cast<int>(capacity))
      return -1;
    return 1;
  }
  const std::size_t slash = given.rfind('/');
  const std::string_view parent = slash == std::string_view::npos ? "." : slash == 0 ? "/" : given.substr(0, slash);
  if (parent.size() >= sizeof folder || given.size() >= capacity) {
    std::fprintf(stderr, "device_service: ONVIF_REPLAY_CACHE is too long a path\n");
    return -1;
  }
  std::memcpy(folder, parent.data(), parent.size());
  folder[parent.size()] = 0;
  const runtime::DirCheck check = runtime::checkruntimedir(folder);
  if (check != runtime::DirCheck::ok) {
    std::fprintf(stderr, "device_service: the replay cache's folder %s %s\n", folder, runtime::dircheckreason(check));
    return -1;
  }
  std::memcpy(path, given.data(), given.size());
  path[given.size()] = 0;
  return 1;
}

// The owner of a user's replay entries: a hash of the name.
void ownerof(std::string_view name, std::uint8_t owner[runtime::kReplayOwnerSize]) {
  const std::string_view parts[] = {"owner", name};
  std::uint8_t hash[crypto::kSha256Size];
  crypto::digest(crypto::Hash::sha256, parts, 2, hash);
  std::memcpy(owner, hash, runtime::kReplayOwnerSize);
}

// Claims key for the user once (with counter, see runtime/replaycache.h).
Reason claim(const char* cache, std::string_view name, const std::uint8_t key[runtime::kReplayKeySize],
             long long expiry, std::uint32_t counter, std::size_t users, long long now) {
  runtime::ReplayClaim c{};
  std::memcpy(c.key, key, runtime::kReplayKeySize);
  ownerof(name, c.owner);
  c.expiry = expiry;
  c.counter = counter;
  c.share = runtime::replayshare(users);
  switch (runtime::claimonce(cache, c, now)) {
    case runtime::kReplayNew: return Reason::none;
    case runtime::kReplaySeen: return Reason::replay;
    case runtime::kReplayFull: return Reason::cachefull;
    default: return Reason::unusable;
  }
}

struct Context {
  const char* users;  // the credentials file
  const char* dir;    // the runtime directory, checked
  const char* cache;  // the replay cache, or nullptr when off
  long long now;
};

Verdict checkdigest(const Context& c, std::string_view header) {
  DigestCredentials d;
  const bool parsed = parsedigest(header, d) == 0;
  if (parsed) printable(d.username, requestuser, sizeof requestuser);
  User u;
  std::size_t users = 0;
  const int found = finduser(c.users, parsed ? d.username : std::string_view(), u, &users);
  crypto::Hash h = crypto::Hash::md5;
  const bool algorithm = parsed && digestalgorithm(d, &h) == 0;
  std::uint8_t key[kNonceKeySize];
  long long issued = 0;
  const long long lifetime = noncelifetime();
  const int nonce = noncekey(c.dir, key) == 0 ? checknonce(key, d.nonce, c.now, h, lifetime, &issued)
                                              : kNonceForged;
  std::memset(key, 0, sizeof key);
  const bool match = parsed && digestmatches(d, env("REQUEST_METHOD"), u.password);
  std::memset(u.password, 0, sizeof u.password);
  std::uint32_t count = 0;
  if (found < 0) return refusal(401, Reason::unusable);
  if (!parsed || !algorithm || noncecount(d.nc, &count) != 0 || d.realm != kDigestRealm || !urimatches(d.uri))
    return refusal(401, Reason::malformed);
  if (found == 0) return refusal(401, Reason::unknownuser);
  if (!match) return refusal(401, Reason::wrongdigest);
  if (nonce == kNonceForged) return refusal(401, Reason::foreignnonce);
  if (nonce == kNonceExpired) return refusal(401, Reason::stalenonce, 1);
  if (c.cache != nullptr) {
    // One entry per nonce and user; each nc is taken once and must grow.
    const std::string_view parts[] = {"digest", d.username, std::string_view("\0", 1), d.nonce};
    std::uint8_t hash[crypto::kSha256Size];
    crypto::digest(crypto::Hash::sha256, parts, 4, hash);
    const Reason r = claim(c.cache, d.username, hash, issued + lifetime + 1, count, users, c.now);
    if (r != Reason::none) return refusal(401, r);
  }
  return {0, 0, u.level, Reason::none};
}

Verdict checkwsse(const Context& c, const UsernameToken& t) {
  // The name as XML text: "a&amp;b" is the user a&b.
  char name[kMaxUserName + 2];
  const int n = soapxml::decodexmltext(t.username, name, sizeof name);
  const std::string_view decoded = n >= 0 ? std::string_view(name, static_cast<std::size_t>(n)) : t.username;
  printable(decoded, requestuser, sizeof requestuser);
  User u;
  std::size_t users = 0;
  const int found = finduser(c.users, decoded, u, &users);
  const long long window = skew();
  const int result = checktoken(t, u.password, c.now, window);
  std::memset(u.password, 0, sizeof u.password);
  if (found < 0) return refusal(400, Reason::unusable);
  if (result == kTokenNotDigest) return refusal(400, Reason::notdigest);
  if (result == kTokenMalformed || n < 0) return refusal(400, Reason::malformed);
  if (found == 0) return refusal(400, Reason::unknownuser);
  if (result == kTokenMismatch) return refusal(400, Reason::wrongdigest);
  if (result == kTokenStale) return refusal(400, Reason::tooold);
  if (result == kTokenFuture) return refusal(400, Reason::future);
  if (c.cache != nullptr) {
    std::uint8_t key[kTokenKeySize];
    long long created = 0;
    if (tokenkey(t, decoded, key, &created) != 0) return refusal(400, Reason::malformed);
    // Kept for as long as the token could pass the Created window.
    const Reason r = claim(c.cache, decoded, key, created + window + 1, 0, users, c.now);
    if (r != Reason::none) return refusal(400, r);
  }
  return {0, 0, u.level, Reason::none};
}

// The runtime directory as the request names it (the FastCGI responder
// gets it with the request's parameters), checked.  nullptr when it cannot
// be used (reported).
const char* usabledir() {
  const char* dir = requestvariable(runtime::kRuntimeDirVariable);
  if (dir == nullptr || dir[0] == 0) dir = runtime::kRuntimeDirDefault;
  const runtime::DirCheck check = runtime::checkruntimedir(dir);
  if (check == runtime::DirCheck::ok) return dir;
  char shown[40];
  printable(dir, shown, sizeof shown);
  std::fprintf(stderr, "device_service: the runtime directory %s%s %s\n", shown,
               std::strlen(dir) > 32 ? "..." : "", runtime::dircheckreason(check));
  return nullptr;
}

Reason authenticate(Request& r, const char* users) {
  r.auth.checked = 1;
  requestuser[0] = 0;
  const std::string_view header = env("HTTP_AUTHORIZATION");
  UsernameToken token;
  const bool hastoken = findusernametoken(rawrequest(), token) == 1;
  static char cache[runtime::kRuntimeDirMax + 64];
  Context c{users, usabledir(), nullptr, static_cast<long long>(std::time(nullptr))};
  if (header.empty() && !hastoken) {
    r.auth.status = 401;
    // The file is checked, and a refusal of it reported, on every request
    // that needs it, with credentials or without.
    User probe;
    const int file = finduser(users, std::string_view(), probe);
    return file < 0 || c.dir == nullptr ? Reason::unusable : Reason::nocredentials;
  }
  const int cached = c.dir != nullptr ? replaycache(c.dir, cache, sizeof cache) : -1;
  if (cached < 0) {
    r.auth.status = header.empty() ? 400 : 401;
    return Reason::unusable;
  }
  c.cache = cached == 1 ? cache : nullptr;
  UserLevel level = UserLevel::Administrator;
  if (!header.empty()) {
    const Verdict v = checkdigest(c, header);
    if (v.status != 0) {
      r.auth.status = v.status;
      r.auth.stale = v.stale;
      return v.reason;
    }
    level = v.level;
  }
  if (hastoken) {
    const Verdict v = checkwsse(c, token);
    if (v.status != 0) {
      r.auth.status = v.status;
      return v.reason;
    }
    // Both given: the lower of the two levels.
    if (v.level < level) level = v.level;
  }
  r.auth.level = static_cast<int>(level);
  return Reason::none;
}

// One line on standard error (the web server's log of its CGI programs) per
// refusal: time, client, user, operation and reason; never a password, a
// digest or a nonce.
void logrefusal(const Operation& op, Reason reason) {
  // Formatted here rather than by gmtime and strftime, which would link
  // the C library's time-zone and locale code into the camera's program.
  char when[32] = "-";
  if (formatdatetime(static_cast<long long>(std::time(nullptr)), when, sizeof when) < 0) std::strcpy(when, "-");
  char client[48];
  printable(env("REMOTE_ADDR"), client, sizeof client);
  const bool named = requestuser[0] != 0;
  std::fprintf(stderr, "device_service: %s %s user %s%s%s %.*s refused: %s\n", when, client[0] != 0 ? client : "-",
               named ? "\"" : "", named ? requestuser : "-", named ? "\"" : "",
               op.name.empty() ? 1 : static_cast<int>(op.name.size()), op.name.empty() ? "-" : op.name.data(),
               kReasons[static_cast<int>(reason)]);
}

}  // namespace

bool authorize(Request& r, const Operation& op) {
  const char* users = requestvariable("ONVIF_USERS");
  if (users == nullptr) return true;
  const AccessClass access = accessclass(op.name);
  if (access == AccessClass::PRE_AUTH) return true;
  // The reason of the request's refusal, kept for its further pairs.
  static Reason reason = Reason::none;
  if (r.auth.checked == 0) reason = authenticate(r, users);
  if (r.auth.status == 0 && !allows(static_cast<UserLevel>(r.auth.level), access)) {
    r.auth.status = 400;
    reason = Reason::leveltoolow;
  }
  if (r.auth.status == 0) return true;
  logrefusal(op, reason);
  fault2(r, subcode::kNotAuthorized, kNotAuthorizedReason, kNotAuthorizedDetail);
  return false;
}

}  // namespace cgi
