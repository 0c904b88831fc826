// Attacks on authentication, each answered with a refusal and a line on
// standard error, beside the ordinary login of each kind, which still
// passes; run in CGI and in FastCGI mode.  No daemon listens (NoDaemon holds
// the port): an operation let through reaches its handler and answers that
// the configuration service is unavailable; a refused one answers the
// NotAuthorized fault with its own status line.
#include <gtest/gtest.h>

#include <nettle/base64.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "cgi/crypto.h"
#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"
#include "tests/support/fcgiclient.h"

namespace {

using namespace testsupport;

std::string cgiprogram() {
  if (const char* path = std::getenv("ONVIF_TEST_CGI")) return path;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "device_service";
}

std::string base64(const std::string& bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), 0);
  base64_encode_raw(&out[0], bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  return out;
}

std::string hexhash(cgi::crypto::Hash h, const std::string& text) {
  uint8_t bytes[32];
  const std::string_view part(text);
  cgi::crypto::digest(h, &part, 1, bytes);
  char out[65];
  cgi::crypto::hex(bytes, cgi::crypto::hashsize(h), out);
  return out;
}

std::string isotime(long long t) {
  char text[64];
  const time_t tt = static_cast<time_t>(t);
  tm parts;
  gmtime_r(&tt, &parts);
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

constexpr const char kSecext[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char kUtility[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr const char kDigestType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

struct Token {
  Token(std::string n, std::string p, int s, long long c = std::time(nullptr), std::string nt = "",
        std::string ntext = "", bool defaultns = false)
      : name(std::move(n)), password(std::move(p)), seed(s), created(c), nametext(std::move(nt)),
        noncetext(std::move(ntext)), defaultnamespace(defaultns) {}
  std::string name;  // as the password is hashed for
  std::string password;
  int seed;
  long long created;
  std::string nametext;   // the Username element's text, when not name
  std::string noncetext;  // the Nonce element's text, when not the plain Base64
  bool defaultnamespace;
};

std::string noncebytes(int seed) { return std::string("\xfb\xef\xbe\x01\x02\x03\x04\x05\x06\x07\x08", 11) + std::to_string(seed); }

std::string header(const Token& t) {
  const std::string created = isotime(t.created), nonce = noncebytes(t.seed);
  const std::string all = nonce + created + t.password;
  const std::string_view part(all);
  uint8_t d[20];
  cgi::crypto::sha1(&part, 1, d);
  const std::string digest = base64(std::string(reinterpret_cast<char*>(d), 20));
  const std::string name = t.nametext.empty() ? t.name : t.nametext;
  const std::string noncetext = t.noncetext.empty() ? base64(nonce) : t.noncetext;
  if (t.defaultnamespace)
    return std::string("<s:Header><Security xmlns=\"") + kSecext + "\"><UsernameToken><Username>" + name +
           "</Username><Password Type=\"" + kDigestType + "\">" + digest + "</Password><Nonce>" + noncetext +
           "</Nonce><Created xmlns=\"" + kUtility + "\">" + created + "</Created></UsernameToken></Security></s:Header>";
  return std::string("<s:Header><wsse:Security xmlns:wsse=\"") + kSecext + "\" xmlns:wsu=\"" + kUtility +
         "\"><wsse:UsernameToken><wsse:Username>" + name + "</wsse:Username><wsse:Password Type=\"" + kDigestType +
         "\">" + digest + "</wsse:Password><wsse:Nonce>" + noncetext + "</wsse:Nonce><wsu:Created>" + created +
         "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
}

std::string envelope(const std::string& body, const std::string& head = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">" + head + "<s:Body>" + body + "</s:Body></s:Envelope>";
}

const std::string kSetHostname = "<tds:SetHostname><tds:Name>cam</tds:Name></tds:SetHostname>";
const std::string kGetDeviceInformation = "<tds:GetDeviceInformation/>";

// A parameter of a challenge: name="value" or name=value.
std::string parameter(const std::string& challenge, const std::string& name) {
  const std::size_t at = challenge.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const std::size_t v = at + name.size() + 2;
  if (challenge[v] == '"') return challenge.substr(v + 1, challenge.find('"', v + 1) - v - 1);
  return challenge.substr(v, challenge.find_first_of(",\r", v) - v);
}

std::string digestanswer(const std::string& challenge, const std::string& user, const std::string& password,
                         const std::string& nc, const std::string& algorithm) {
  const auto h = algorithm == "SHA-256" ? cgi::crypto::Hash::sha256 : cgi::crypto::Hash::md5;
  const std::string nonce = parameter(challenge, "nonce"), uri = "/onvif/device_service", cnonce = "c0ffee";
  const std::string ha1 = hexhash(h, user + ":ONVIF:" + password), ha2 = hexhash(h, "POST:" + uri);
  const std::string response = hexhash(h, ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
  return "Digest username=\"" + user + "\", realm=\"ONVIF\", nonce=\"" + nonce + "\", uri=\"" + uri +
         "\", algorithm=" + algorithm + ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\", response=\"" +
         response + "\"";
}

struct Answer {
  std::string out;  // what the program printed for the request
  std::string err;  // what it wrote on standard error meanwhile
};

enum class Mode { cgi, fastcgi };

class AuthAttacks : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(nodaemon_.start(&error)) << error;
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp != nullptr ? tmp : "/tmp") + "/authattacks.XXXXXX";
    ASSERT_NE(mkdtemp(&t[0]), nullptr);
    dir_ = t;  // mode 0700: the runtime directory
    users_ = dir_ + "/users";
    writeusers("admin:Administrator:se+cr/et=\nview:User:vi+ew\n");
    if (GetParam() == Mode::fastcgi) {
      Environment env;
      for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name)) env.emplace_back(name, v);
      ASSERT_TRUE(responder_.start(cgiprogram(), env, &error)) << error;
    }
  }
  void TearDown() override {
    responder_.stop();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void writeusers(const std::string& text) {
    std::ofstream(users_ + ".new") << text;
    chmod((users_ + ".new").c_str(), 0600);
    rename((users_ + ".new").c_str(), users_.c_str());
  }

  Answer send(const std::string& document, const std::string& authorization = "") {
    Environment env = {{"REQUEST_METHOD", "POST"},
                       {"CONTENT_LENGTH", std::to_string(document.size())},
                       {"REQUEST_URI", "/onvif/device_service"},
                       {"REMOTE_ADDR", "127.0.0.9"},
                       {"ONVIF_USERS", users_},
                       {"ONVIF_RUNTIME_DIR", dir_}};
    if (!authorization.empty()) env.emplace_back("HTTP_AUTHORIZATION", authorization);
    for (const auto& e : extra_) env.push_back(e);
    if (GetParam() == Mode::cgi) {
      const CgiResult run = runcgi(cgiprogram(), env, document, 30000);
      EXPECT_EQ(run.exitstatus, 0) << run.describeend();
      return {run.out, run.err};
    }
    const std::size_t before = responder_.errors().size();
    const FcgiResult r = responder_.request(env, document, 30000);
    EXPECT_TRUE(r.ended) << r.error;
    return {r.out, responder_.errors().substr(before) + r.err};
  }
  Answer call(const std::string& body, const std::string& head = "", const std::string& authorization = "") {
    return send(envelope(body, head), authorization);
  }

  // The challenge of the given algorithm from a request without credentials.
  std::string challenge(const std::string& algorithm) {
    const Answer a = call(kGetDeviceInformation);
    std::size_t at = 0;
    while ((at = a.out.find("WWW-Authenticate: ", at)) != std::string::npos) {
      const std::string line = a.out.substr(at + 18, a.out.find("\r\n", at) - at - 18);
      if (parameter(line, "algorithm") == algorithm) return line;
      at += 18;
    }
    ADD_FAILURE() << "no " << algorithm << " challenge in\n" << a.out;
    return "";
  }

  static void served(const Answer& a, const char* what) {
    EXPECT_EQ(a.out.find("Status: 40"), std::string::npos) << what << "\n" << a.out;
    EXPECT_EQ(a.out.find("ter:NotAuthorized"), std::string::npos) << what << "\n" << a.out << a.err;
    EXPECT_NE(a.out.find("Configuration service unavailable"), std::string::npos) << what << "\n" << a.out;
    EXPECT_EQ(a.err.find(" refused: "), std::string::npos) << what << "\n" << a.err;  // no refusal line
  }
  // Refused with status and a line on standard error that ends in reason.
  static void refused(const Answer& a, int status, const std::string& reason, const char* what) {
    EXPECT_EQ(a.out.rfind("Status: " + std::to_string(status), 0), 0u) << what << "\n" << a.out;
    EXPECT_NE(a.out.find("ter:NotAuthorized"), std::string::npos) << what << "\n" << a.out;
    EXPECT_NE(a.err.find(" SetHostname refused: " + reason + "\n"), std::string::npos) << what << "\n" << a.err;
    EXPECT_NE(a.err.find(" 127.0.0.9 "), std::string::npos) << what << "\n" << a.err;
    for (const char* secret : {"se+cr", "vi+ew"}) EXPECT_EQ(a.err.find(secret), std::string::npos) << what;
  }

  NoDaemon nodaemon_;
  FcgiResponder responder_;
  std::string dir_, users_;
  Environment extra_;  // more variables for every request
};

TEST_P(AuthAttacks, TokenReplaysInAnyTextOfTheSameToken) {
  const Token captured{"admin", "se+cr/et=", 1};
  served(call(kSetHostname, header(captured)), "the ordinary token");
  struct Case {
    const char* what;
    Token token;
  } cases[] = {
      {"the same bytes", captured},
      {"a decimal reference in the name", {"admin", "se+cr/et=", 1, captured.created, "adm&#105;n"}},
      {"a hex reference in the name", {"admin", "se+cr/et=", 1, captured.created, "&#x61;dmin"}},
      {"a space in the nonce", {"admin", "se+cr/et=", 1, captured.created, "", base64(noncebytes(1)).insert(4, " ")}},
      {"a line feed in the nonce", {"admin", "se+cr/et=", 1, captured.created, "", base64(noncebytes(1)).insert(8, "\n")}},
      {"in a default namespace", {"admin", "se+cr/et=", 1, captured.created, "", "", true}},
  };
  for (const Case& c : cases) refused(call(kSetHostname, header(c.token)), 400, "replay", c.what);
  const Token fresh{"admin", "se+cr/et=", 2, std::time(nullptr), "", "", true};
  served(call(kSetHostname, header(fresh)), "a fresh token in a default namespace");
}

// The lowest account cannot push a captured administrator token out: its
// share fills, and only its own new tokens are refused.
TEST_P(AuthAttacks, ViewerCannotFlushTheCache) {
  // 32 users: each has 2048 / 32 = 64 entries.
  std::string users = "admin:Administrator:se+cr/et=\nview:User:vi+ew\n";
  for (int i = 0; i < 30; ++i) users += "u" + std::to_string(i) + ":User:p" + std::to_string(i) + "\n";
  writeusers(users);
  const Token captured{"admin", "se+cr/et=", 1};
  served(call(kSetHostname, header(captured)), "the administrator's token");
  int refusedviewer = 0;
  for (int i = 0; i < 70; ++i) {
    const Answer a = call("<tds:GetScopes/>", header({"view", "vi+ew", 100 + i, std::time(nullptr) + 60}));
    if (a.out.rfind("Status: 400", 0) == 0) {
      ++refusedviewer;
      EXPECT_NE(a.err.find("refused: replay cache full"), std::string::npos) << a.err;
    }
  }
  EXPECT_EQ(refusedviewer, 70 - 64);
  refused(call(kSetHostname, header(captured)), 400, "replay", "the captured token after the viewer's flood");
  served(call(kSetHostname, header({"admin", "se+cr/et=", 2})), "the administrator's next token");
}

TEST_P(AuthAttacks, DigestReplays) {
  const std::string md5 = challenge("MD5");
  const std::string first = digestanswer(md5, "admin", "se+cr/et=", "00000001", "MD5");
  served(call(kGetDeviceInformation, "", first), "the ordinary MD5 answer");
  refused(call(kSetHostname, "", first), 401, "replay", "the header of GetDeviceInformation again");
  served(call(kSetHostname, "", digestanswer(md5, "admin", "se+cr/et=", "00000003", "MD5")), "the next nc");
  refused(call(kSetHostname, "", digestanswer(md5, "admin", "se+cr/et=", "00000002", "MD5")), 401, "replay",
          "a lower nc");
  const std::string sha = challenge("SHA-256");
  refused(call(kSetHostname, "", digestanswer(sha, "admin", "se+cr/et=", "00000001", "MD5")), 401,
          "nonce not issued for this algorithm", "a SHA-256 nonce answered with MD5");
  refused(call(kSetHostname, "", digestanswer(md5, "admin", "se+cr/et=", "00000001", "SHA-256")), 401,
          "nonce not issued for this algorithm", "an MD5 nonce answered with SHA-256");
  served(call(kSetHostname, "", digestanswer(sha, "admin", "se+cr/et=", "00000001", "SHA-256")),
         "the ordinary SHA-256 answer");
  refused(call(kSetHostname, "", digestanswer(sha, "admin", "wrong", "00000002", "SHA-256")), 401, "wrong digest",
          "a wrong password");
  // A token and a Digest are each one-time: the pair again is refused.
  const std::string both = digestanswer(challenge("MD5"), "admin", "se+cr/et=", "00000001", "MD5");
  served(call(kSetHostname, header({"admin", "se+cr/et=", 7}), both), "Digest and token");
  refused(call(kSetHostname, header({"admin", "se+cr/et=", 8}), both), 401, "replay", "the Digest again, a new token");
}

TEST_P(AuthAttacks, RefusedWithTheirReason) {
  struct Case {
    const char* what;
    Token token;
    std::string reason;
  } cases[] = {
      {"too old", {"admin", "se+cr/et=", 20, std::time(nullptr) - 400}, "too old"},
      {"in the future", {"admin", "se+cr/et=", 21, std::time(nullptr) + 400}, "in the future"},
      {"an unknown user", {"nobody", "se+cr/et=", 22}, "unknown user"},
      {"a wrong password", {"admin", "wrong", 23}, "wrong digest"},
      {"a viewer on an administrator's operation", {"view", "vi+ew", 24}, "level too low"},
  };
  for (const Case& c : cases) refused(call(kSetHostname, header(c.token)), 400, c.reason, c.what);
  const Answer none = call(kSetHostname);
  refused(none, 401, "no credentials", "no credentials");
  EXPECT_NE(none.err.find(" user - SetHostname"), std::string::npos) << none.err;
  const Answer named = call(kSetHostname, header({"view", "vi+ew", 25}));
  EXPECT_NE(named.err.find(" user \"view\" SetHostname refused"), std::string::npos) << named.err;
  // A Created window that is no number: said, and the default used.
  int seed = 30;
  for (const char* bad : {"abc", "", "12x", "-5", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    seed += 2;
    extra_ = {{"ONVIF_AUTH_SKEW", bad}};
    const std::string line =
        "device_service: ONVIF_AUTH_SKEW is not a whole number of seconds from 0 to 86400; 300 used\n";
    const Answer old = call(kSetHostname, header({"admin", "se+cr/et=", seed, std::time(nullptr) - 400}));
    refused(old, 400, "too old", "400 s old");
    EXPECT_NE(old.err.find(line), std::string::npos) << old.err;
    const Answer recent = call(kSetHostname, header({"admin", "se+cr/et=", seed + 1, std::time(nullptr) - 200}));
    served(recent, "200 s old");
    EXPECT_NE(recent.err.find(line), std::string::npos) << recent.err;
  }
  extra_ = {{"ONVIF_AUTH_SKEW", "600"}};
  served(call(kSetHostname, header({"admin", "se+cr/et=", 99, std::time(nullptr) - 400})), "400 s old in 600 s");
}

TEST_P(AuthAttacks, AnEmptyPasswordIsNoAccount) {
  writeusers("admin:Administrator:\n");
  const Answer a = call(kSetHostname, header({"admin", "", 130}));
  refused(a, 400, "credentials file or runtime directory unusable", "the empty password");
  EXPECT_NE(a.err.find("credentials file " + users_ + " refused: line 1: the password is empty\n"), std::string::npos)
      << a.err;
  const std::string md5 = challenge("MD5");
  refused(call(kSetHostname, "", digestanswer(md5, "admin", "", "00000001", "MD5")), 401,
          "credentials file or runtime directory unusable", "the empty password by Digest");
}

TEST_P(AuthAttacks, RuntimeDirectoryOthersMayWriteIsRefused) {
  ASSERT_EQ(chmod(dir_.c_str(), 0770), 0);
  const Answer a = call(kSetHostname, header({"admin", "se+cr/et=", 40}));
  chmod(dir_.c_str(), 0700);
  refused(a, 400, "credentials file or runtime directory unusable", "a runtime directory the group may write");
  EXPECT_NE(a.err.find("the runtime directory"), std::string::npos) << a.err;
  served(call(kSetHostname, header({"admin", "se+cr/et=", 41})), "once it is 0700");
}

// ONVIF_REPLAY_CACHE puts the cache elsewhere, in a folder checked like the
// runtime directory; "off" turns it off.
TEST_P(AuthAttacks, ReplayCacheElsewhereOrOff) {
  const std::string folder = dir_ + "/elsewhere";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  extra_ = {{"ONVIF_REPLAY_CACHE", folder + "/replay"}};
  const Token token{"admin", "se+cr/et=", 50};
  served(call(kSetHostname, header(token)), "a token, the cache elsewhere");
  refused(call(kSetHostname, header(token)), 400, "replay", "the token again");
  struct stat st;
  EXPECT_EQ(stat((folder + "/replay").c_str(), &st), 0);
  EXPECT_NE(stat((dir_ + "/replay").c_str(), &st), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const Answer open = call(kSetHostname, header({"admin", "se+cr/et=", 51}));
  refused(open, 400, "credentials file or runtime directory unusable", "a folder anyone may write");
  EXPECT_NE(open.err.find("the replay cache's folder " + folder + " may be written by group or others"),
            std::string::npos)
      << open.err;
  extra_ = {{"ONVIF_REPLAY_CACHE", "off"}};
  served(call(kSetHostname, header(token)), "the token again without the cache");
  served(call(kSetHostname, header(token)), "and again");
}

INSTANTIATE_TEST_SUITE_P(Modes, AuthAttacks, testing::Values(Mode::cgi, Mode::fastcgi),
                         [](const testing::TestParamInfo<Mode>& i) {
                           return std::string(i.param == Mode::cgi ? "Cgi" : "FastCgi");
                         });

}  // namespace
