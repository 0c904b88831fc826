// Authentication through the whole stack: lighttpd passes ONVIF_USERS (and
// the replay cache) to the CGI with setenv and the Authorization header as
// HTTP_AUTHORIZATION; configd answers behind it.  One test per row of the
// decision flow, with the client's side (Digest responses, UsernameTokens)
// computed here from fixed nonces and passwords that hold '+'.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cgi/credentials.h"
#include "tests/configd/fixture.h"

extern char** environ;

namespace configdtest {
namespace {

struct HttpResponse {
  int status = 0;
  std::string headers;
  std::string body;
  std::vector<std::string> challenges;  // the WWW-Authenticate values, in order
  std::string all;
};

HttpResponse post(int port, const std::string& body, const std::string& authorization = "") {
  HttpResponse r;
  const int fd = connectloopback(port);
  if (fd < 0) return r;
  std::string request = "POST /onvif/device_service HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n";
  if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
  request += "\r\n" + body;
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    r.all.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t end = r.all.find("\r\n\r\n");
  if (r.all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
  r.status = std::atoi(r.all.c_str() + 9);
  r.headers = r.all.substr(0, end);
  r.body = r.all.substr(end + 4);
  std::istringstream lines(r.headers);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("WWW-Authenticate: ", 0) == 0) r.challenges.push_back(line.substr(18));
  }
  return r;
}

std::string hexof(const uint8_t* b, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += d[b[i] >> 4], s += d[b[i] & 15];
  return s;
}

std::string hashhex(bool sha256, const std::string& text) {
  uint8_t out[32];
  if (sha256) {
    sha256_ctx c;
    sha256_init(&c);
    sha256_update(&c, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    sha256_digest(&c, 32, out);
    return hexof(out, 32);
  }
  md5_ctx c;
  md5_init(&c);
  md5_update(&c, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  md5_digest(&c, 16, out);
  return hexof(out, 16);
}

std::string base64(const std::string& bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), 0);
  base64_encode_raw(&out[0], bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  return out;
}

// A parameter of a challenge: name="value" or name=value.
std::string parameter(const std::string& challenge, const std::string& name) {
  const std::size_t at = challenge.find(name + "=");
  if (at == std::string::npos) return "";
  std::size_t v = at + name.size() + 1;
  if (challenge[v] == '"') return challenge.substr(v + 1, challenge.find('"', v + 1) - v - 1);
  return challenge.substr(v, challenge.find(',', v) - v);
}

// The Authorization header a client answers a challenge with.
std::string digestanswer(const std::string& challenge, const std::string& user, const std::string& password,
                         const std::string& method = "POST", const std::string& uri = "/onvif/device_service") {
  const bool sha256 = parameter(challenge, "algorithm") == "SHA-256";
  const std::string realm = parameter(challenge, "realm"), nonce = parameter(challenge, "nonce");
  const std::string cnonce = "0a4f113b", nc = "00000001";
  const std::string ha1 = hashhex(sha256, user + ":" + realm + ":" + password);
  const std::string ha2 = hashhex(sha256, method + ":" + uri);
  const std::string response = hashhex(sha256, ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
  return "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" + uri +
         "\", algorithm=" + (sha256 ? "SHA-256" : "MD5") + ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce +
         "\", response=\"" + response + "\"";
}

std::string isotime(long long t, const char* format = "%Y-%m-%dT%H:%M:%S.000Z") {
  char text[64];
  const time_t tt = static_cast<time_t>(t);
  tm parts;
  gmtime_r(&tt, &parts);
  strftime(text, sizeof text, format, &parts);
  return text;
}

// A nonce whose Base64 text holds '+' and '/'; seed makes it differ.
std::string noncebytes(int seed) {
  std::string n("\xfb\xef\xbe\xfb\xef\xbe\xfb\xef\xbe\xfb\xef\xbe\xfb\xef\xbe\x00", 16);
  n[15] = static_cast<char>(seed);
  return n;
}

struct Token {
  std::string user, password;
  long long created = std::time(nullptr);
  int seed = 0;
  bool text = false;  // PasswordText instead of the digest
};

std::string tokenheader(const Token& t) {
  const std::string created = isotime(t.created);
  const std::string nonce = noncebytes(t.seed);
  std::string password = t.password;
  if (!t.text) {
    sha1_ctx c;
    sha1_init(&c);
    const std::string all = nonce + created + t.password;
    sha1_update(&c, all.size(), reinterpret_cast<const uint8_t*>(all.data()));
    uint8_t d[20];
    sha1_digest(&c, 20, d);
    password = base64(std::string(reinterpret_cast<char*>(d), 20));
  }
  const std::string type = t.text ? "PasswordText" : "PasswordDigest";
  return "<s:Header><wsse:Security s:mustUnderstand=\"1\" "
         "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
         "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
         "<wsse:UsernameToken><wsse:Username>" + t.user + "</wsse:Username>"
         "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#" +
         type + "\">" + password + "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" + base64(nonce) + "</wsse:Nonce>"
         "<wsu:Created>" + created + "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
}

std::string envelope(const std::string& body, const std::string& header = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
         " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
         " xmlns:tt=\"http://www.onvif.org/ver10/schema\">" + header + "<s:Body>" + body + "</s:Body></s:Envelope>";
}

const std::string kGetProfiles = "<trt:GetProfiles/>";
const std::string kGetDate = "<tds:GetSystemDateAndTime/>";
constexpr const char kNotAuthorized[] = "<soap:Value>ter:NotAuthorized</soap:Value>";
constexpr const char kProfiles[] = "<trt:GetProfilesResponse>";

class Auth : public ConfigdTest {
 protected:
  void SetUp() override {
    ConfigdTest::SetUp();
    if (HasFatalFailure()) return;
    users_ = dir_.file("users");
    writefile(users_, "# test users\nadmin:Administrator:se+cr/et=\nop:Operator:op+pw\nview:User:vi+ew\n");
    chmod(users_.c_str(), 0600);
  }

  void TearDown() override {
    stop();
    ConfigdTest::TearDown();
  }

  // lighttpd with the CGI and these variables set for it.
  void serve(const std::map<std::string, std::string>& variables) {
    stop();
    port_ = freeport();
    ASSERT_GT(port_, 0);
    std::string conf = readfile(LIGHTTPD_TEMPLATE);
    if (access(dir_.file("www").c_str(), F_OK) != 0) {
      ASSERT_EQ(mkdir(dir_.file("www").c_str(), 0755), 0);
    }
    conf = replaceall(conf, "@BIND@", "127.0.0.1");
    conf = replaceall(conf, "@PORT@", std::to_string(port_));
    writefile(dir_.file("onvif-cgi.conf"),
              replaceall(readfile(LIGHTTPD_ENDPOINT_TEMPLATE), "@CGI@", DEVICE_SERVICE_BINARY));
    conf = replaceall(conf, "@ENDPOINT@", dir_.file("onvif-cgi.conf"));
    conf = replaceall(conf, "@DOCROOT@", dir_.file("www"));
    conf = replaceall(conf, "@ERRORLOG@", dir_.file("lighttpd-error.log"));
    conf = replaceall(conf, "@BREAKAGELOG@", dir_.file("cgi.log"));
    conf = replaceall(conf, "@FORM@", "specified");
    // The runtime directory, as the init scripts make it.
    if (access(rundir().c_str(), F_OK) != 0) {
      ASSERT_EQ(mkdir(rundir().c_str(), 0700), 0);
    }
    conf += "\nsetenv.add-environment += (";
    if (variables.count("ONVIF_RUNTIME_DIR") == 0) conf += "\"ONVIF_RUNTIME_DIR\" => \"" + rundir() + "\", ";
    for (const auto& v : variables) conf += "\"" + v.first + "\" => \"" + v.second + "\", ";
    conf += ")\n";
    writefile(dir_.file("lighttpd.conf"), conf);
    std::vector<std::string> args = {"/usr/sbin/lighttpd", "-D", "-f", dir_.file("lighttpd.conf")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir_.file("lighttpd.out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir_.file("lighttpd.out").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(posix_spawn(&lighttpd_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 1000; ++i) {
      const int fd = connectloopback(port_);
      if (fd >= 0) {
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "lighttpd does not accept connections: " << readfile(dir_.file("lighttpd-error.log"));
  }
  void serveusers() { serve({{"ONVIF_USERS", users_}}); }
  std::string rundir() { return dir_.file("run"); }

  void stop() {
    if (lighttpd_ > 0) {
      ::kill(lighttpd_, SIGTERM);
      int status = 0;
      waitpid(lighttpd_, &status, 0);
      lighttpd_ = -1;
    }
  }

  HttpResponse call(const std::string& body, const std::string& authorization = "", const std::string& header = "") {
    return post(port_, envelope(body, header), authorization);
  }
  // A Digest answer to a fresh challenge (algorithm 0: MD5, 1: SHA-256).
  std::string digest(const std::string& user, const std::string& password, int algorithm = 0) {
    const HttpResponse c = call(kGetProfiles);
    EXPECT_EQ(c.challenges.size(), 2u) << c.all;
    if (c.challenges.size() != 2) return "";
    return digestanswer(c.challenges[static_cast<std::size_t>(algorithm)], user, password);
  }

  static void refused(const HttpResponse& r, int status) {
    EXPECT_EQ(r.status, status) << r.all;
    EXPECT_NE(r.body.find(kNotAuthorized), std::string::npos) << r.all;
    EXPECT_NE(r.body.find("Sender not Authorized"), std::string::npos) << r.all;
    EXPECT_NE(r.headers.find("Content-Length: " + std::to_string(r.body.size()) + "\r\n"), std::string::npos)
        << r.all;
    if (status == 400) {
      EXPECT_TRUE(r.challenges.empty()) << r.all;
    }
  }
  static void served(const HttpResponse& r, const std::string& what) {
    EXPECT_EQ(r.status, 200) << r.all;
    EXPECT_NE(r.body.find(what), std::string::npos) << r.all;
  }

  std::string users_;
  int port_ = -1;
  pid_t lighttpd_ = -1;
};

TEST_F(Auth, PreAuthOperationsIgnoreCredentials) {
  serveusers();
  served(call(kGetDate), "GetSystemDateAndTimeResponse");
  served(call(kGetDate, "", tokenheader({"admin", "wrong"})), "GetSystemDateAndTimeResponse");
  served(call(kGetDate, "Digest username=\"admin\", nonce=\"00\", response=\"00\""), "GetSystemDateAndTimeResponse");
  served(call("<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>"), "Capabilities");
}

TEST_F(Auth, NoCredentialsIsAChallengePerAlgorithm) {
  serveusers();
  const HttpResponse r = call(kGetProfiles);
  refused(r, 401);
  ASSERT_EQ(r.challenges.size(), 2u) << r.all;
  const char* algorithms[] = {"MD5", "SHA-256"};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& c = r.challenges[i];
    EXPECT_EQ(c.rfind("Digest realm=\"", 0), 0u) << c;  // realm first
    EXPECT_EQ(parameter(c, "algorithm"), algorithms[i]);
    EXPECT_EQ(parameter(c, "qop"), "auth");
    const std::string nonce = parameter(c, "nonce");
    EXPECT_EQ(nonce.size(), 96u) << c;
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos) << c;
  }
  EXPECT_NE(r.challenges[0], r.challenges[1]);  // a nonce per algorithm
  // The nonce key was made in the runtime directory, readable by its owner only.
  struct stat st;
  ASSERT_EQ(stat((rundir() + "/noncekey").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Auth, HttpDigest) {
  serveusers();
  served(call(kGetProfiles, digest("admin", "se+cr/et=", 0)), kProfiles);
  served(call(kGetProfiles, digest("admin", "se+cr/et=", 1)), kProfiles);
  served(call(kGetProfiles, digest("view", "vi+ew", 1)), kProfiles);
  const HttpResponse bad = call(kGetProfiles, digest("admin", "se cr/et="));
  refused(bad, 401);
  EXPECT_EQ(bad.challenges.size(), 2u) << bad.all;
  EXPECT_EQ(bad.all.find("stale"), std::string::npos);
  // An answer for another URI or method is no answer for this request.
  const HttpResponse c = call(kGetProfiles);
  ASSERT_FALSE(c.challenges.empty());
  refused(call(kGetProfiles, digestanswer(c.challenges[0], "admin", "se+cr/et=", "POST", "/other")), 401);
  refused(call(kGetProfiles, digestanswer(c.challenges[0], "admin", "se+cr/et=", "GET")), 401);
}

TEST_F(Auth, ExpiredNonceWithACorrectResponseIsStale) {
  serveusers();
  call(kGetProfiles);  // makes the key
  const std::string key = readfile(rundir() + "/noncekey");
  ASSERT_EQ(key.size(), 32u);
  // A nonce the camera gave out 61 s ago: the time and its MAC.
  const unsigned long long then = static_cast<unsigned long long>(std::time(nullptr)) - 61;
  uint8_t bytes[48] = {};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(then >> (56 - 8 * i));
  hmac_sha256_ctx h;
  hmac_sha256_set_key(&h, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  hmac_sha256_update(&h, 16, bytes);
  hmac_sha256_update(&h, 3, reinterpret_cast<const uint8_t*>("MD5"));
  hmac_sha256_digest(&h, 32, bytes + 16);
  const std::string challenge = "Digest realm=\"ONVIF\", qop=\"auth\", algorithm=MD5, nonce=\"" + hexof(bytes, 48) + "\"";
  const HttpResponse stale = call(kGetProfiles, digestanswer(challenge, "admin", "se+cr/et="));
  refused(stale, 401);
  ASSERT_EQ(stale.challenges.size(), 2u);
  EXPECT_NE(stale.challenges[0].find("stale=true"), std::string::npos) << stale.all;
  // With a wrong password the same old nonce is not stale, just wrong.
  const HttpResponse wrong = call(kGetProfiles, digestanswer(challenge, "admin", "nope"));
  refused(wrong, 401);
  EXPECT_EQ(wrong.all.find("stale=true"), std::string::npos);
}

TEST_F(Auth, UsernameToken) {
  serveusers();
  served(call(kGetProfiles, "", tokenheader({"admin", "se+cr/et="})), kProfiles);
  served(call(kGetProfiles, "", tokenheader({"view", "vi+ew"})), kProfiles);
  const HttpResponse wrong = call(kGetProfiles, "", tokenheader({"admin", "se cr/et="}));
  refused(wrong, 400);
  // An unknown user gets the same bytes as a wrong password.
  const HttpResponse unknown = call(kGetProfiles, "", tokenheader({"nobody", "se cr/et="}));
  EXPECT_EQ(unknown.all, wrong.all);
  refused(call(kGetProfiles, "", tokenheader({"admin", "se+cr/et=", std::time(nullptr) - 301})), 400);
  refused(call(kGetProfiles, "", tokenheader({"admin", "se+cr/et=", std::time(nullptr) + 301})), 400);
  Token text{"admin", "se+cr/et="};
  text.text = true;
  refused(call(kGetProfiles, "", tokenheader(text)), 400);
}

TEST_F(Auth, DigestFirstThenToken) {
  serveusers();
  const std::string good = tokenheader({"admin", "se+cr/et="});
  refused(call(kGetProfiles, digest("admin", "wrong"), good), 401);
  refused(call(kGetProfiles, digest("admin", "se+cr/et="), tokenheader({"admin", "wrong"})), 400);
  served(call(kGetProfiles, digest("admin", "se+cr/et="), good), kProfiles);
}

TEST_F(Auth, LevelsPerAccessClass) {
  serveusers();
  const std::string sethostname = "<tds:SetHostname><tds:Name>cam</tds:Name></tds:SetHostname>";
  refused(call(sethostname, "", tokenheader({"op", "op+pw"})), 400);
  refused(call("<tds:GetUsers/>", digest("view", "vi+ew")), 400);
  served(call("<tds:GetScopes/>", "", tokenheader({"view", "vi+ew"})), "GetScopesResponse");
  served(call(sethostname, "", tokenheader({"admin", "se+cr/et="})), "SetHostnameResponse");
}

TEST_F(Auth, ReplayedTokenRefusedWithTheCache) {
  serveusers();
  const std::string token = tokenheader({"admin", "se+cr/et=", std::time(nullptr), 1});
  {
    SCOPED_TRACE("with the cache");
    served(call(kGetProfiles, "", token), kProfiles);
    refused(call(kGetProfiles, "", token), 400);
    served(call(kGetProfiles, "", tokenheader({"admin", "se+cr/et=", std::time(nullptr), 2})), kProfiles);
  }
  SCOPED_TRACE("without it");
  serve({{"ONVIF_USERS", users_}, {"ONVIF_REPLAY_CACHE", "off"}});
  served(call(kGetProfiles, "", token), kProfiles);
  served(call(kGetProfiles, "", token), kProfiles);
}

TEST_F(Auth, MissingCredentialsFileFailsClosed) {
  serve({{"ONVIF_USERS", dir_.file("no-such-file")}});
  refused(call(kGetProfiles, "", tokenheader({"admin", "se+cr/et="})), 400);
  refused(call(kGetProfiles), 401);
  served(call(kGetDate), "GetSystemDateAndTimeResponse");
  // lighttpd writes the CGI's standard error to the template's breakage log.
  const std::string line = "device_service: credentials file " + dir_.file("no-such-file") +
                           " refused: it cannot be opened: No such file or directory\n";
  const std::string log = readfile(dir_.file("cgi.log"));
  // One line for each of the two refused requests, none for the served one.
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + line.size()), std::string::npos) << log;
}

TEST_F(Auth, UserOperations) {
  serveusers();
  const std::string admin = tokenheader({"admin", "se+cr/et="});
  auto as = [&](int seed) { return tokenheader({"admin", "se+cr/et=", std::time(nullptr), seed}); };
  const HttpResponse list = call("<tds:GetUsers/>", "", admin);
  served(list, "<tds:User><tt:Username>admin</tt:Username><tt:UserLevel>Administrator</tt:UserLevel></tds:User>");
  EXPECT_EQ(list.body.find("se+cr"), std::string::npos) << "a password in GetUsers";
  served(call("<tds:CreateUsers><tds:User><tt:Username>new</tt:Username><tt:Password>n+w&amp;1</tt:Password>"
              "<tt:UserLevel>Operator</tt:UserLevel></tds:User></tds:CreateUsers>", "", as(1)),
         "CreateUsersResponse");
  served(call(kGetProfiles, "", tokenheader({"new", "n+w&1"})), kProfiles);
  served(call("<tds:CreateUsers><tds:User><tt:Username>a&amp;b</tt:Username><tt:Password>x</tt:Password>"
              "<tt:UserLevel>User</tt:UserLevel></tds:User></tds:CreateUsers>", "", as(2)),
         "CreateUsersResponse");
  served(call(kGetProfiles, "", tokenheader({"a&amp;b", "x"})), kProfiles);
  served(call("<tds:GetUsers/>", "", as(3)), "<tt:Username>a&amp;b</tt:Username>");
  struct Case {
    std::string body;
    const char* fault;
  } cases[] = {
      {"<tds:CreateUsers><tds:User><tt:Username>op</tt:Username><tt:Password>x</tt:Password>"
       "<tt:UserLevel>User</tt:UserLevel></tds:User></tds:CreateUsers>", "ter:UsernameClash"},
      {"<tds:CreateUsers><tds:User><tt:Username>x</tt:Username><tt:Password>" + std::string(65, 'p') +
       "</tt:Password><tt:UserLevel>User</tt:UserLevel></tds:User></tds:CreateUsers>", "ter:PasswordTooLong"},
      {"<tds:CreateUsers><tds:User><tt:Username>x</tt:Username><tt:Password>x</tt:Password>"
       "<tt:UserLevel>Anonymous</tt:UserLevel></tds:User></tds:CreateUsers>", "ter:AnonymousNotAllowed"},
      {"<tds:DeleteUsers><tds:Username>ghost</tds:Username></tds:DeleteUsers>", "ter:UsernameMissing"},
      {"<tds:DeleteUsers><tds:Username>admin</tds:Username></tds:DeleteUsers>", "ter:FixedUser"},
      {"<tds:SetUser><tds:User><tt:Username>admin</tt:Username><tt:Password>x</tt:Password>"
       "<tt:UserLevel>User</tt:UserLevel></tds:User></tds:SetUser>", "ter:FixedUser"},
  };
  int seed = 10;
  for (const Case& c : cases) {
    const HttpResponse r = call(c.body, "", as(seed++));
    EXPECT_NE(r.body.find(c.fault), std::string::npos) << c.body << "\n" << r.all;
  }
  served(call("<tds:DeleteUsers><tds:Username>new</tds:Username></tds:DeleteUsers>", "", as(seed++)),
         "DeleteUsersResponse");
  refused(call(kGetProfiles, "", tokenheader({"new", "n+w&1"})), 400);
  served(call("<tds:SetUser><tds:User><tt:Username>view</tt:Username><tt:Password>v2</tt:Password>"
              "<tt:UserLevel>Operator</tt:UserLevel></tds:User></tds:SetUser>", "", as(seed++)),
         "SetUserResponse");
  const std::string relay = "<tds:SetRelayOutputState><tds:RelayOutputToken>Output.Test</tds:RelayOutputToken>"
                            "<tds:LogicalState>active</tds:LogicalState></tds:SetRelayOutputState>";
  served(call(relay, "", tokenheader({"view", "v2"})), "SetRelayOutputStateResponse");
  // Without a password SetUser keeps the one the user has.
  served(call("<tds:SetUser><tds:User><tt:Username>view</tt:Username><tt:UserLevel>User</tt:UserLevel></tds:User>"
              "</tds:SetUser>", "", as(seed++)),
         "SetUserResponse");
  served(call("<tds:GetScopes/>", "", tokenheader({"view", "v2", std::time(nullptr), 1})), "GetScopesResponse");
  refused(call(relay, "", tokenheader({"view", "v2", std::time(nullptr), 2})), 400);
  struct stat st;
  ASSERT_EQ(stat(users_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Without ONVIF_USERS the user operations answer the default fault.
  serve({});
  EXPECT_NE(call("<tds:GetUsers/>").body.find("ter:ScopeOverwrite"), std::string::npos);
}

TEST_F(Auth, ConcurrentCreateUsers) {
  serveusers();
  constexpr int kClients = 24;
  std::atomic<bool> done{false};
  std::atomic<int> unreadable{0}, malformed{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      const std::string text = readfile(users_);
      if (text.empty()) ++unreadable;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        cgi::User u;
        if (cgi::parseuserline(line, u) < 0) ++malformed;
      }
      ++reads;
    }
  });
  std::vector<std::thread> clients;
  std::vector<int> statuses(kClients);
  std::vector<std::string> bodies(kClients);
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      const std::string name = "user" + std::to_string(i);
      const HttpResponse r =
          call("<tds:CreateUsers><tds:User><tt:Username>" + name + "</tt:Username><tt:Password>p+" + name +
                   "</tt:Password><tt:UserLevel>User</tt:UserLevel></tds:User></tds:CreateUsers>",
               "", tokenheader({"admin", "se+cr/et=", std::time(nullptr), 100 + i}));
      statuses[static_cast<std::size_t>(i)] = r.status;
      bodies[static_cast<std::size_t>(i)] = r.body;
    });
  for (std::thread& t : clients) t.join();
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(unreadable.load(), 0);
  EXPECT_EQ(malformed.load(), 0);
  cgi::UserList list;
  ASSERT_EQ(cgi::readusers(users_.c_str(), list), 0);
  int created = 0;
  for (int i = 0; i < kClients; ++i) {
    const std::string name = "user" + std::to_string(i);
    bool present = false;
    for (std::size_t u = 0; u < list.count; ++u) present |= name == list.users[u].name;
    const bool answered = bodies[static_cast<std::size_t>(i)].find("CreateUsersResponse") != std::string::npos;
    // Present exactly when the answer said so; a refusal is a fault.
    EXPECT_EQ(present, answered) << name << "\n" << bodies[static_cast<std::size_t>(i)];
    if (!answered) {
      EXPECT_NE(bodies[static_cast<std::size_t>(i)].find("soap:Fault"), std::string::npos);
    }
    created += present;
  }
  EXPECT_EQ(list.count, 3u + static_cast<unsigned>(created));
  EXPECT_EQ(created, kClients);  // the file has room for all of them
}

}  // namespace
}  // namespace configdtest
