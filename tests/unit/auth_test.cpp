// The pieces of the authentication check: access classes, the credentials
// file, the UsernameToken digest, HTTP Digest and its nonces, the replay
// cache.  The check as a whole, through the web server, is in
// tests/configd/auth_e2e_test.cpp.
#include <gtest/gtest.h>

#include <nettle/base64.h>
#include <nettle/sha1.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cgi/credentials.h"
#include "cgi/httpdigest.h"
#include "cgi/operations.h"
#include "cgi/wsse.h"
#include "runtime/replaycache.h"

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

TEST(Credentials, FindComparesEveryUser) {
  TempDir dir;
  writefile(dir.file("users"), "# users\r\nadmin:Administrator:one\r\n\nview:User:two\n");
  chmod(dir.file("users").c_str(), 0600);
  cgi::User u;
  std::size_t users = 0;
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "view", u, &users), 1);
  EXPECT_STREQ(u.password, "two");
  EXPECT_EQ(u.level, UserLevel::User);
  EXPECT_EQ(users, 2u);
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "admin", u), 1);
  EXPECT_STREQ(u.password, "one");  // the CR is not the password's
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "nobody", u), 0);
  EXPECT_STRNE(u.password, "");  // the dummy secret to compute against
  EXPECT_EQ(cgi::finduser(dir.file("users").c_str(), "vie", u), 0);
}

// A credentials file that is not right is refused whole, with one line that
// names the path and the reason, and never a password.
TEST(Credentials, FilesRefusedWithTheirLine) {
  TempDir dir;
  const std::string good = "admin:Administrator:se+cret\nview:User:two\n";
  struct Case {
    const char* what;
    std::string text;
    mode_t mode;
    const char* line;  // after "device_service: credentials file <path> refused: "; empty: accepted
  } cases[] = {
      {"0600", good, 0600, ""},
      {"0400", good, 0400, ""},
      {"CRLF", "admin:Administrator:se+cret\r\nview:User:two\r\n", 0600, ""},
      {"0644", good, 0644, "mode 0644 lets group or others read or write it (0600 wanted)"},
      {"0666", good, 0666, "mode 0666 lets group or others read or write it (0600 wanted)"},
      {"0620", good, 0620, "mode 0620 lets group or others read or write it (0600 wanted)"},
      {"a name twice", good + "view:Administrator:other\n", 0600, "line 3: the name of line 2 again"},
      {"an empty password", "admin:Administrator:\n", 0600, "line 1: the password is empty"},
      {"an empty password, CRLF", "view:User:two\r\nadmin:Administrator:\r\n", 0600,
       "line 2: the password is empty"},
      {"an unknown level", "# x\nadmin:Admin:se+cret\n", 0600,
       "line 2: the level \"Admin\" is not Administrator, Operator or User"},
      {"Anonymous", "admin:Anonymous:se+cret\n", 0600,
       "line 1: the level \"Anonymous\" is not Administrator, Operator or User"},
      {"a level of control bytes", "admin:\x01\x7f:se+cret\n", 0600,
       "line 1: the level \"??\" is not Administrator, Operator or User"},
      {"no password field", "admin:Administrator\n", 0600, "line 1 is not name:level:password"},
      {"a bad escape", "admin:Administrator:se+cret%2\n", 0600, "line 1 is not name:level:password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("users");
    unlink(path.c_str());
    writefile(path, c.text);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    cgi::User u;
    testing::internal::CaptureStderr();
    const int found = cgi::finduser(path.c_str(), "admin", u);
    const std::string err = testing::internal::GetCapturedStderr();
    if (*c.line == 0) {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(found, -1);
      EXPECT_EQ(err, "device_service: credentials file " + path + " refused: " + c.line + "\n");
      EXPECT_EQ(err.find("se+cret"), std::string::npos);
      cgi::UserList list;
      testing::internal::CaptureStderr();
      EXPECT_EQ(cgi::readusers(path.c_str(), list), -1);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), err);
      EXPECT_EQ(list.count, 0u);
    }
  }
  // Another user's file (only root can make one here).
  if (geteuid() == 0) {
    const std::string path = dir.file("foreign");
    writefile(path, good);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    cgi::User u;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cgi::finduser(path.c_str(), "admin", u), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "device_service: credentials file " + path +
                  " refused: it belongs to uid 65534, neither this program's user nor root\n");
  }
  // Not a file, and no file.
  struct Missing {
    std::string path;
    std::string line;
  } missing[] = {
      {dir.path, "it is not a regular file"},
      {dir.file("none"), "it cannot be opened: No such file or directory"},
      {"", "ONVIF_USERS is empty"},
  };
  for (const Missing& m : missing) {
    cgi::User u;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cgi::finduser(m.path.c_str(), "admin", u), -1) << m.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "device_service: credentials file " + m.path + " refused: " + m.line + "\n");
  }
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
    EXPECT_EQ(cgi::checktoken(t, password, f.seconds - 301, 300), cgi::kTokenFuture);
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

// The log's times: xs:dateTime in UTC, read back to the same second.
TEST(UsernameToken, DatesFormatted) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},           {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},   {1704067199, "2023-12-31T23:59:59Z"},
      {4107542399, "2100-02-28T23:59:59Z"},  {4107542400, "2100-03-01T00:00:00Z"},
      {-62167219200, "0000-01-01T00:00:00Z"}, {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    char out[32];
    EXPECT_EQ(cgi::formatdatetime(c.seconds, out, sizeof out), 20) << c.seconds;
    EXPECT_STREQ(out, c.text);
  }
  char out[32];
  EXPECT_EQ(cgi::formatdatetime(253402300800, out, sizeof out), -1);  // year 10000
  EXPECT_EQ(cgi::formatdatetime(-62167219201, out, sizeof out), -1);  // before year 0
  EXPECT_EQ(cgi::formatdatetime(0, out, 20), -1);                     // no room for the zero
  for (long long t = -2000000000; t < 5000000000; t += 86399LL * 37 + 7) {
    long long back = 0;
    ASSERT_EQ(cgi::formatdatetime(t, out, sizeof out), 20);
    ASSERT_EQ(cgi::parsedatetime(out, &back), 0) << out;
    ASSERT_EQ(back, t) << out;
  }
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
  uint8_t key[cgi::kNonceKeySize], again[cgi::kNonceKeySize];
  ASSERT_EQ(cgi::noncekey(dir.path.c_str(), key), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file(cgi::kNonceKeyName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(cgi::noncekey(dir.path.c_str(), again), 0);
  EXPECT_EQ(std::memcmp(key, again, sizeof key), 0);

  const auto md5 = cgi::crypto::Hash::md5, sha256 = cgi::crypto::Hash::sha256;
  char nonce[cgi::kNonceLength + 1], other[cgi::kNonceLength + 1];
  const uint8_t salt[cgi::kNonceSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};
  cgi::makenonce(key, 1000000, salt, md5, nonce);
  cgi::makenonce(key, 1000000, salt, sha256, other);
  EXPECT_STRNE(nonce, other);
  EXPECT_EQ(std::strlen(nonce), cgi::kNonceLength);
  EXPECT_EQ(std::string(nonce).find_first_not_of("0123456789abcdef"), std::string::npos);
  long long issued = 0;
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000000, md5, 60, &issued), cgi::kNonceFresh);
  EXPECT_EQ(issued, 1000000);
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000060, md5, 60, &issued), cgi::kNonceFresh);
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000061, md5, 60, &issued), cgi::kNonceExpired);
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000061, md5, 300, &issued), cgi::kNonceFresh);
  EXPECT_EQ(cgi::checknonce(key, nonce, 999999, md5, 60, &issued), cgi::kNonceExpired);
  // A nonce is good for the algorithm it was issued for only.
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000000, sha256, 60, &issued), cgi::kNonceForged);
  EXPECT_EQ(cgi::checknonce(key, other, 1000000, md5, 60, &issued), cgi::kNonceForged);
  EXPECT_EQ(cgi::checknonce(key, other, 1000000, sha256, 60, &issued), cgi::kNonceFresh);
  nonce[3] = nonce[3] == '0' ? '1' : '0';  // another time under the same MAC
  EXPECT_EQ(cgi::checknonce(key, nonce, 1000000, md5, 60, &issued), cgi::kNonceForged);
  EXPECT_EQ(cgi::checknonce(key, "00", 1000000, md5, 60, &issued), cgi::kNonceForged);
}

TEST(HttpDigest, NonceCounts) {
  std::uint32_t n = 0;
  EXPECT_EQ(cgi::noncecount("00000001", &n), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(cgi::noncecount("0000aB0f", &n), 0);
  EXPECT_EQ(n, 0xab0fu);
  for (const char* bad : {"", "1", "00000000", "0000000g", "000000001", "-0000001"})
    EXPECT_EQ(cgi::noncecount(bad, &n), -1) << bad;
}

// The texts that decode to the same token give the same replay key.
TEST(UsernameToken, OneKeyPerDecodedToken) {
  cgi::UsernameToken t{"admin", "", cgi::kPasswordDigestType, "+/v++/v++/v++/v++/v+AQ==", "2024-01-01T00:00:00Z"};
  uint8_t key[cgi::kTokenKeySize], other[cgi::kTokenKeySize];
  long long created = 0;
  ASSERT_EQ(cgi::tokenkey(t, "admin", key, &created), 0);
  EXPECT_EQ(created, 1704067200);
  for (const char* nonce : {"+/v++/v++/v+ +/v++/v+AQ==", "+/v++/v++/v++/v+\n+/v+AQ==", "+/v++/v++/v++/v++/v+AQ==\r\n"}) {
    cgi::UsernameToken u = t;
    u.nonce = nonce;
    ASSERT_EQ(cgi::tokenkey(u, "admin", other, &created), 0) << nonce;
    EXPECT_EQ(std::memcmp(key, other, sizeof key), 0) << nonce;
  }
  for (const char* when : {"2024-01-01T00:00:00.000Z", "2024-01-01T01:00:00+01:00"}) {
    cgi::UsernameToken u = t;
    u.created = when;
    ASSERT_EQ(cgi::tokenkey(u, "admin", other, &created), 0) << when;
    EXPECT_EQ(std::memcmp(key, other, sizeof key), 0) << when;
  }
  // Another name, nonce or instant is another token.
  ASSERT_EQ(cgi::tokenkey(t, "admin2", other, &created), 0);
  EXPECT_NE(std::memcmp(key, other, sizeof key), 0);
  cgi::UsernameToken u = t;
  u.nonce = "+/v++/v++/v++/v++/v+Ag==";
  ASSERT_EQ(cgi::tokenkey(u, "admin", other, &created), 0);
  EXPECT_NE(std::memcmp(key, other, sizeof key), 0);
  u = t;
  u.created = "2024-01-01T00:00:01Z";
  ASSERT_EQ(cgi::tokenkey(u, "admin", other, &created), 0);
  EXPECT_NE(std::memcmp(key, other, sizeof key), 0);
}

runtime::ReplayClaim claimof(int owner, int key, long long expiry, std::uint32_t counter = 0,
                             std::size_t share = runtime::kReplayEntries) {
  runtime::ReplayClaim c{};
  c.owner[0] = static_cast<uint8_t>(owner);
  c.key[0] = static_cast<uint8_t>(key);
  c.key[1] = static_cast<uint8_t>(key >> 8);
  c.key[2] = static_cast<uint8_t>(owner);
  c.expiry = expiry;
  c.counter = counter;
  c.share = share;
  return c;
}

TEST(ReplayCache, OnceUntilExpiryAndCountersGrow) {
  TempDir dir;
  const std::string path = dir.file("replay");
  const char* p = path.c_str();
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 1, 400), 100), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 1, 500), 200), runtime::kReplaySeen);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 2, 500), 200), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 1, 700), 400), runtime::kReplayNew);  // the old entry had expired
  // A counted entry: each count once, growing.
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 3, 900, 1), 400), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 3, 900, 1), 400), runtime::kReplaySeen);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 3, 900, 3), 400), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 3, 900, 2), 400), runtime::kReplaySeen);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 3, 900, 4), 400), runtime::kReplayNew);
  // Entries no claim can have made (a file of 0xff, expiring in 2106) are room.
  const std::string junk = dir.file("junk");
  writefile(junk, std::string(runtime::kReplayEntries * sizeof(runtime::ReplayEntry), '\xff'));
  EXPECT_EQ(runtime::claimonce(junk.c_str(), claimof(1, 1, 400), 100), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(junk.c_str(), claimof(1, 1, 400), 100), runtime::kReplaySeen);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_LE(static_cast<std::size_t>(st.st_size), runtime::kReplayEntries * sizeof(runtime::ReplayEntry));
}

// A full share refuses its owner's new entries and evicts nothing; a full
// file refuses everyone's until entries expire.
TEST(ReplayCache, FullRefusesAndEvictsNothing) {
  TempDir dir;
  const std::string path = dir.file("replay");
  const char* p = path.c_str();
  const std::size_t share = runtime::replayshare(4);
  EXPECT_EQ(share, runtime::kReplayEntries / 4);
  ASSERT_EQ(runtime::claimonce(p, claimof(1, 0, 1000), 100), runtime::kReplayNew);  // the administrator's
  for (std::size_t i = 0; i < share; ++i)
    ASSERT_EQ(runtime::claimonce(p, claimof(2, static_cast<int>(i), 160 + 600, 0, share), 100), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(p, claimof(2, 9999, 800, 0, share), 100), runtime::kReplayFull);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 0, 1000, 0, share), 100), runtime::kReplaySeen);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 1, 1000, 0, share), 100), runtime::kReplayNew);
  // Once the viewer's entries expire, its share is free again.
  EXPECT_EQ(runtime::claimonce(p, claimof(2, 9999, 2000, 0, share), 760), runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(p, claimof(1, 0, 1000, 0, share), 760), runtime::kReplaySeen);
  // The whole file: owners 10.. fill every entry that is left.
  TempDir other;
  const std::string whole = other.file("replay");
  for (std::size_t i = 0; i < runtime::kReplayEntries; ++i)
    ASSERT_EQ(runtime::claimonce(whole.c_str(), claimof(10 + static_cast<int>(i % 200), static_cast<int>(i), 500), 100),
              runtime::kReplayNew);
  EXPECT_EQ(runtime::claimonce(whole.c_str(), claimof(1, 1, 500), 100), runtime::kReplayFull);
  EXPECT_EQ(runtime::claimonce(whole.c_str(), claimof(10, 0, 500), 100), runtime::kReplaySeen);
}

// Processes claiming at once: each key is accepted exactly once, none of
// the accepted entries is lost.
TEST(ReplayCache, ConcurrentProcesses) {
  TempDir dir;
  const std::string path = dir.file("replay");
  constexpr int kProcesses = 8, kKeys = 100;
  std::vector<pid_t> children;
  for (int c = 0; c < kProcesses; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Every process claims the shared keys 0..kKeys-1 and its own keys;
      // the exit status counts the shared keys it won, or 255.
      int won = 0;
      for (int k = 0; k < kKeys; ++k) {
        const int shared = runtime::claimonce(path.c_str(), claimof(1, k, 1000), 100);
        const int own = runtime::claimonce(path.c_str(), claimof(2 + c, k, 1000), 100);
        if (own != runtime::kReplayNew || (shared != runtime::kReplayNew && shared != runtime::kReplaySeen))
          _exit(255);
        won += shared == runtime::kReplayNew;
      }
      _exit(won);
    }
    children.push_back(pid);
  }
  int total = 0;
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255);
    total += WEXITSTATUS(status);
  }
  EXPECT_EQ(total, kKeys);
  for (int k = 0; k < kKeys; ++k) {
    EXPECT_EQ(runtime::claimonce(path.c_str(), claimof(1, k, 1000), 100), runtime::kReplaySeen) << k;
    for (int c = 0; c < kProcesses; ++c)
      EXPECT_EQ(runtime::claimonce(path.c_str(), claimof(2 + c, k, 1000), 100), runtime::kReplaySeen) << c << " " << k;
  }
}

}  // namespace
