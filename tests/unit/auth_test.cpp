// The pieces of the authentication check: access classes, the credentials
// file, the UsernameToken digest, HTTP Digest and its nonces, the replay
// cache.  The check as a whole, through the web server, is in
// tests/configd/auth_e2e_test.cpp.
#include <gtest/gtest.h>

#include <nettle/base64.h>
#include <nettle/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "cgi/credentials.h"
#include "cgi/httpdigest.h"
#include "cgi/operations.h"
#include "cgi/replaycache.h"
#include "cgi/wsse.h"

namespace {

using cgi::AccessClass;
using cgi::UserLevel;

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/authtest.XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

void writefile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// What a client sends: Base64(SHA-1(nonce ‖ created ‖ password)).
std::string clientdigest(const std::string& nonce, const std::string& created, const std::string& password) {
  sha1_ctx c;
  sha1_init(&c);
  sha1_update(&c, nonce.size(), reinterpret_cast<const uint8_t*>(nonce.data()));
  sha1_update(&c, created.size(), reinterpret_cast<const uint8_t*>(created.data()));
  sha1_update(&c, password.size(), reinterpret_cast<const uint8_t*>(password.data()));
  uint8_t d[SHA1_DIGEST_SIZE];
  sha1_digest(&c, sizeof d, d);
  char out[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE) + 1] = {};
  base64_encode_raw(out, sizeof d, d);
  return out;
}

std::string base64(const std::string& bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), 0);
  base64_encode_raw(&out[0], bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  return out;
}

TEST(AccessClasses, EveryRowNamesAnOperation) {
  // Rows may name operations that the table does not hold yet; those are
  // listed here, so that a misspelt row is caught.
  const std::set<std::string_view> pending = {"GetServices", "GetServiceCapabilities", "GetEndpointReference"};
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < cgi::kOperationCount; ++i) names.insert(cgi::operations()[i].name);
  std::size_t count = 0;
  const cgi::OperationAccess* rows = cgi::accesstable(&count);
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_TRUE(names.count(rows[i].name) == 1 || pending.count(rows[i].name) == 1) << rows[i].name;
}

TEST(AccessClasses, LevelsPerDefaultPolicy) {
  struct Case {
    const char* operation;
    bool user, operator_, administrator;
  } cases[] = {
      {"GetSystemDateAndTime", true, true, true}, {"GetServices", true, true, true},
      {"GetServiceCapabilities", true, true, true}, {"GetScopes", true, true, true},
      {"GetProfiles", true, true, true},          {"GetUsers", false, false, true},
      {"AbsoluteMove", false, true, true},        {"SetImagingSettings", false, true, true},
      {"SetRelayOutputState", false, true, true}, {"SetHostname", false, false, true},
      {"SystemReboot", false, false, true},       {"GetDPAddresses", false, false, true},  // not classed
  };
  for (const Case& c : cases) {
    const AccessClass a = cgi::accessclass(c.operation);
    EXPECT_EQ(cgi::allows(UserLevel::User, a), c.user) << c.operation;
    EXPECT_EQ(cgi::allows(UserLevel::Operator, a), c.operator_) << c.operation;
    EXPECT_EQ(cgi::allows(UserLevel::Administrator, a), c.administrator) << c.operation;
    EXPECT_EQ(cgi::allows(UserLevel::Anonymous, a), a == AccessClass::PRE_AUTH) << c.operation;
  }
  EXPECT_EQ(cgi::accessclass("GetHostname"), AccessClass::PRE_AUTH);
  EXPECT_EQ(cgi::accessclass("GetCapabilities"), AccessClass::PRE_AUTH);
}

TEST(Credentials, Lines) {
  struct Case {
    const char* line;
    int result;
    const char* name;
    const char* password;
    UserLevel level;
  } cases[] = {
      {"admin:Administrator:secret", 0, "admin", "secret", UserLevel::Administrator},
      {"a%3Ab:User:p%25%0Aq:r", 0, "a:b", "p%\nq:r", UserLevel::User},
      {"op:Operator:\r", 0, "op", "", UserLevel::Operator},
      {"# comment", 1, "", "", UserLevel::Anonymous},
      {"   ", 1, "", "", UserLevel::Anonymous},
      {"x:Anonymous:p", -1, "", "", UserLevel::Anonymous},
      {"x:Admin:p", -1, "", "", UserLevel::Anonymous},
      {":User:p", -1, "", "", UserLevel::Anonymous},
      {"x:User", -1, "", "", UserLevel::Anonymous},
      {"x%41:User:p", -1, "", "", UserLevel::Anonymous},
      {"x:User:p%2", -1, "", "", UserLevel::Anonymous},
  };
  for (const Case& c : cases) {
    cgi::User u;
    ASSERT_EQ(cgi::parseuserline(c.line, u), c.result) << c.line;
    if (c.result != 0) continue;
    EXPECT_STREQ(u.name, c.name) << c.line;
    EXPECT_STREQ(u.password, c.password) << c.line;
    EXPECT_EQ(u.level, c.level) << c.line;
    char line[256];
    ASSERT_GT(cgi::formatuserline(u, line, sizeof line), 0);
    cgi::User again;
    ASSERT_EQ(cgi::parseuserline(std::string_view(line).substr(0, std::strlen(line) - 1), again), 0) << line;
    EXPECT_STREQ(again.name, u.name);
    EXPECT_STREQ(again.password, u.password);
  }
}

TEST(Credentials, FindScansTheFile) {
  TempDir dir;
  writefile(dir.file("users"), "# users\nadmin:Administrator:one\nbroken\nview:User:two\n");
  cgi::User u;
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "view", u), 1);
  EXPECT_STREQ(u.password, "two");
  EXPECT_EQ(u.level, UserLevel::User);
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "nobody", u), 0);
  EXPECT_STRNE(u.password, "");  // the dummy secret to compute against
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "vie", u), 0);
  EXPECT_EQ(cgi::finduser(dir.file("missing").c_str(), "admin", u), 0);
}

TEST(UsernameToken, DigestForEveryCreatedForm) {
  // A nonce whose Base64 text holds '+' and '/', and a password with '+'.
  const std::string nonce = std::string("\xfb\xef\xbe\xfb\xef\xbe\xfb\xef\xbe\xfb\xef\xbe\xfb\xef\xbe\x3e\x01\x02", 18);
  const std::string password = "pa+ss:w/rd";
  const struct {
    const char* created;
    long long seconds;
  } forms[] = {
      {"2024-01-01T00:00:00.000Z", 1704067200},   // npm onvif, node-onvif
      {"2024-01-01T00:00:00Z", 1704067200},       // without fractions
      {"2024-01-01T00:00:00+00:00", 1704067200},  // an offset
      {"2024-01-01T01:30:00.5+01:30", 1704067200},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.created);
    long long seconds = 0;
    ASSERT_EQ(cgi::parsedatetime(f.created, &seconds), 0);
    EXPECT_EQ(seconds, f.seconds);
    const std::string digest = clientdigest(nonce, f.created, password);
    const std::string noncetext = base64(nonce);
    ASSERT_NE(noncetext.find('+'), std::string::npos);
    cgi::UsernameToken t{"admin", digest, cgi::kPasswordDigestType, noncetext, f.created};
    EXPECT_EQ(cgi::checktoken(t, password, f.seconds, 300), cgi::kTokenValid);
    EXPECT_EQ(cgi::checktoken(t, password, f.seconds + 300, 300), cgi::kTokenValid);
    EXPECT_EQ(cgi::checktoken(t, password, f.seconds + 301, 300), cgi::kTokenStale);
    EXPECT_EQ(cgi::checktoken(t, password, f.seconds - 301, 300), cgi::kTokenStale);
    EXPECT_EQ(cgi::checktoken(t, "pa ss:w/rd", f.seconds, 300), cgi::kTokenMismatch);
  }
  // PasswordText, or a digest without nonce, is refused whatever it holds.
  cgi::UsernameToken text{"admin", password, "", "", ""};
  EXPECT_EQ(cgi::checktoken(text, password, 0, 300), cgi::kTokenNotDigest);
  cgi::UsernameToken nononce{"admin", clientdigest("", "2024-01-01T00:00:00Z", password), cgi::kPasswordDigestType,
                             "", "2024-01-01T00:00:00Z"};
  EXPECT_EQ(cgi::checktoken(nononce, password, 1704067200, 300), cgi::kTokenNotDigest);
  cgi::UsernameToken shortdigest{"admin", "AAAA", cgi::kPasswordDigestType, "AAAA", "2024-01-01T00:00:00Z"};
  EXPECT_EQ(cgi::checktoken(shortdigest, password, 1704067200, 300), cgi::kTokenMalformed);
}

TEST(UsernameToken, DatesRefused) {
  for (const char* s : {"2024-01-01", "2024-01-01T00:00:00.Z", "2024-13-01T00:00:00Z", "2024-01-01T00:00:00+0100",
                        "2024-01-01T00:00:00Zjunk", "2024-01-01 00:00:00Z"}) {
    long long t = 0;
    EXPECT_EQ(cgi::parsedatetime(s, &t), -1) << s;
  }
}

TEST(UsernameToken, FoundInTheHeaderWithAnyPrefix) {
  const std::string request =
      "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>"
      "<Security s:mustUnderstand=\"1\" xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken>"
      "<Username>admin</Username><Password Type='x#PasswordDigest'>a+b/c=</Password>"
      "<Nonce EncodingType=\"y\">n+o/n=</Nonce><wsu:Created xmlns:wsu=\"z\">2024-01-01T00:00:00Z</wsu:Created>"
      "</UsernameToken></Security></s:Header><s:Body><GetProfiles/></s:Body></s:Envelope>";
  cgi::UsernameToken t;
  ASSERT_EQ(cgi::findusernametoken(request, t), 1);
  EXPECT_EQ(t.username, "admin");
  EXPECT_EQ(t.password, "a+b/c=");
  EXPECT_EQ(t.type, "x#PasswordDigest");
  EXPECT_EQ(t.nonce, "n+o/n=");
  EXPECT_EQ(t.created, "2024-01-01T00:00:00Z");
  // A token outside the header is no credentials.
  EXPECT_EQ(cgi::findusernametoken("<s:Envelope><s:Body><UsernameToken/></s:Body></s:Envelope>", t), 0);
}

// RFC 7616, section 3.9.1.
TEST(HttpDigest, PublishedExample) {
  const std::string header =
      "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", uri=\"/dir/index.html\", "
      "algorithm=ALGO, nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", nc=00000001, "
      "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=auth, response=\"RESPONSE\", "
      "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";
  const struct {
    const char* algorithm;
    const char* response;
  } cases[] = {{"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
               {"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"}};
  for (const auto& c : cases) {
    std::string h = header;
    h.replace(h.find("ALGO"), 4, c.algorithm);
    h.replace(h.find("RESPONSE"), 8, c.response);
    cgi::DigestCredentials d;
    ASSERT_EQ(cgi::parsedigest(h, d), 0) << c.algorithm;
    EXPECT_EQ(d.username, "Mufasa");
    EXPECT_EQ(d.uri, "/dir/index.html");
    EXPECT_TRUE(cgi::digestmatches(d, "GET", "Circle of Life")) << c.algorithm;
    EXPECT_FALSE(cgi::digestmatches(d, "GET", "Circle of life")) << c.algorithm;
    EXPECT_FALSE(cgi::digestmatches(d, "POST", "Circle of Life")) << c.algorithm;
  }
  cgi::DigestCredentials d;
  EXPECT_EQ(cgi::parsedigest("Basic YWRtaW46c2VjcmV0", d), -1);
  EXPECT_EQ(cgi::parsedigest("Digest username=\"a\", nonce=\"unclosed", d), -1);
}

TEST(HttpDigest, Nonces) {
  TempDir dir;
  const std::string users = dir.file("users");
  writefile(users, "");
  uint8_t key[cgi::kNonceKeySize], again[cgi::kNonceKeySize];
  ASSERT_EQ(cgi::noncekey(users.c_str(), key), 0);
  struct stat st;
  ASSERT_EQ(stat((users + ".key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(cgi::noncekey(users.c_str(), again), 0);
  EXPECT_EQ(std::memcmp(key, again, sizeof key), 0);

  char nonce[cgi::kNonceLength + 1];
  cgi::makenonce(key, 1000000, nonce);
  EXPECT_EQ(std::strlen(nonce), cgi::kNonceLength);
  EXPECT_EQ(std::string(nonce).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000000), cgi::kNonceFresh);
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000300), cgi::kNonceFresh);
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000301), cgi::kNonceExpired);
  EXPECT_EQ(cgi::checknonce(key, nonce, 999999), cgi::kNonceExpired);
  nonce[3] = nonce[3] == '0' ? '1' : '0';  // another time under the same MAC
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000000), cgi::kNonceForged);
  EXPECT_EQ(cgi::checknonce(key, "00", 1000000), cgi::kNonceForged);
}

TEST(ReplayCache, SecondUseRefusedUntilExpiry) {
  TempDir dir;
  const std::string path = dir.file("replay");
  uint8_t a[32] = {1}, b[32] = {2};
  EXPECT_EQ(cgi::rememberonce(path.c_str(), a, 100, 400), cgi::kReplayNew);
  EXPECT_EQ(cgi::rememberonce(path.c_str(), a, 200, 500), cgi::kReplaySeen);
  EXPECT_EQ(cgi::rememberonce(path.c_str(), b, 200, 500), cgi::kReplayNew);
  EXPECT_EQ(cgi::rememberonce(path.c_str(), a, 401, 700), cgi::kReplayNew);  // the old entry had expired
  // A full ring overwrites the entry that expires first, never a newer one.
  for (int i = 0; i < static_cast<int>(cgi::kReplayEntries); ++i) {
    uint8_t h[32] = {9, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    ASSERT_EQ(cgi::rememberonce(path.c_str(), h, 402, 1000 + i), cgi::kReplayNew);
  }
  uint8_t last[32] = {9, static_cast<uint8_t>(cgi::kReplayEntries - 1), 0};
  EXPECT_EQ(cgi::rememberonce(path.c_str(), last, 403, 2000), cgi::kReplaySeen);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), cgi::kReplayEntries * sizeof(cgi::ReplayEntry));
}

}  // namespace
