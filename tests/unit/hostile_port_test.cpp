// The CGI against failing peers and oversized input, where a golden case
// cannot say it: a daemon that resets the connection, megabyte bodies, a
// CONTENT_LENGTH beyond what memory may hold, and every operation against
// a daemon whose records hold no terminating zero and whose lists never end.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "cgi/dispatch.h"
#include "ipc/transport.h"
#include "cgi/operations.h"
#include "ipc/catalogue.h"
#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"
#include "tests/support/portlock.h"

namespace {

using testsupport::CgiResult;
using testsupport::Environment;

// The CGI as the build names it (in the camera's build, its launcher under
// the emulator); by default the one built next to the tests.
std::string cgiprogram() {
  if (const char* path = std::getenv("ONVIF_TEST_CGI")) return path;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "device_service";
}

Environment postenv(const std::string& contentlength) {
  Environment env = {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", contentlength}};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.emplace_back(name, v);
  return env;
}

CgiResult post(const std::string& body) {
  return testsupport::runcgi(cgiprogram(), postenv(std::to_string(body.size())), body, 20000);
}

// The program ended normally; standard error holds `diagnostic` alone.
void expectnormalend(const CgiResult& r, const std::string& diagnostic = "") {
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(r.termsignal, 0) << r.describeend();
  EXPECT_EQ(r.exitstatus, 0) << r.describeend();
  EXPECT_EQ(r.err, diagnostic);
}

const std::string kEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><s:Body>";
const std::string kEnvelopeEnd = "</s:Body></s:Envelope>";
const std::string kGetScopes = kEnvelopeStart + "<tds:GetScopes/>" + kEnvelopeEnd;

// Plays the daemon for one connection at a time: reads the request header
// and payload, writes the first `sent` bytes of a full scope-table reply and
// then resets the connection (SO_LINGER with a zero time-out).
class ResettingDaemon {
 public:
  explicit ResettingDaemon(std::size_t sent) : sent_(sent) {}
  ~ResettingDaemon() {
    stop_ = true;
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool start(std::string* error) {
    if (!lock_.acquire(120, error)) return false;
    fd_ = testsupport::listenloopback(testsupport::kDaemonPort, error);
    if (fd_ < 0) return false;
    thread_ = std::thread([this] { serve(); });
    return true;
  }

 private:
  void serve() {
    while (!stop_) {
      int conn = accept(fd_, nullptr, nullptr);
      if (conn < 0) return;
      unsigned char header[16];
      if (recv(conn, header, sizeof header, MSG_WAITALL) == 16) {
        std::int32_t length;
        std::memcpy(&length, header + 8, 4);
        std::string payload(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
        if (!payload.empty()) recv(conn, payload.data(), payload.size(), MSG_WAITALL);
        std::string reply(16 + 548, '\0');
        const std::uint32_t words[4] = {testsupport::kIpcMagic, 130, 548, 0};
        std::memcpy(reply.data(), words, sizeof words);
        std::memcpy(reply.data() + 16 + 4, "onvif://www.onvif.org/name/reset", 32);
        if (sent_ > 0) send(conn, reply.data(), std::min(sent_, reply.size()), MSG_NOSIGNAL);
      }
      linger l{1, 0};
      setsockopt(conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      close(conn);
    }
  }

  std::size_t sent_;
  testsupport::PortLock lock_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

TEST(HostileDaemon, ResetConnectionIsAFailedExchange) {
  std::string out;
  {
    testsupport::NoDaemon none;
    std::string error;
    ASSERT_TRUE(none.start(&error)) << error;
    CgiResult r = post(kGetScopes);
    // The line that names the call that failed, for the web server's log.
    expectnormalend(r,
                    "device_service: KV_GetScopes (command 130): the configuration daemon on 127.0.0.1:7654 "
                    "cannot be reached (Connection refused)\n");
    out = r.out;
  }
  ASSERT_NE(out.find("Configuration service unavailable"), std::string::npos) << out;
  const struct {
    const char* what;
    std::size_t sent;
  } cases[] = {{"before any reply", 0}, {"inside the header", 8}, {"after the header", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResettingDaemon daemon(c.sent);
    std::string error;
    ASSERT_TRUE(daemon.start(&error)) << error;
    CgiResult r = post(kGetScopes);
    expectnormalend(r, "device_service: KV_GetScopes (command 130): no usable answer from the configuration daemon\n");
    EXPECT_EQ(r.out, out) << "a reset reads as no daemon at all";
  }
}

// A megabyte of padding between the declaration and the operation: the
// operation is found in the whole value, while the request text handlers
// read holds only its first 5119 characters.
TEST(HostileInput, MegabyteBodies) {
  testsupport::FakeDaemon daemon;
  std::string payload(548, '\0');
  std::memcpy(&payload[4], "onvif://www.onvif.org/name/big", 30);
  daemon.script(130, testsupport::Reply::record(payload));
  std::string error;
  ASSERT_TRUE(daemon.start(&error)) << error;

  const std::string padding = "<!--" + std::string(1 << 20, 'p') + "-->";
  const std::string item = "<tds:ScopeItem>onvif://www.onvif.org/name/far</tds:ScopeItem>";
  const struct {
    const char* what;
    std::string big, small;  // the small one answers as the big one must
    std::size_t frames;
  } cases[] = {
      {"operation beyond the request text", kEnvelopeStart + padding + "<tds:GetScopes/>" + kEnvelopeEnd,
       kGetScopes, 2},
      {"argument beyond the request text",
       kEnvelopeStart + padding + "<tds:RemoveScopes>" + item + "</tds:RemoveScopes>" + kEnvelopeEnd,
       kEnvelopeStart + "<tds:RemoveScopes></tds:RemoveScopes>" + kEnvelopeEnd, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = daemon.frames().size();
    CgiResult big = post(c.big);
    expectnormalend(big);
    CgiResult small = post(c.small);
    expectnormalend(small);
    EXPECT_EQ(big.out, small.out);
    ASSERT_TRUE(daemon.settle(5000));
    EXPECT_EQ(daemon.frames().size() - before, c.frames);
  }
}

// A CONTENT_LENGTH near or beyond the int range saturates at 2147483647: the
// intake either cannot allocate that much or finds standard input short,
// and says which before the default fault.
TEST(HostileInput, EnormousContentLength) {
  Environment env = postenv("0");
  env.front().second = "PUT";
  CgiResult reference = testsupport::runcgi(cgiprogram(), env, "", 20000);
  expectnormalend(reference, "getcgivars(): unsupported REQUEST_METHOD\n");
  // Standard output carries the fault alone, its header block first.
  const std::string defaultfault = reference.out;
  ASSERT_EQ(defaultfault.rfind("Content-Type: application/soap+xml; charset=UTF-8\n\n", 0), 0u) << defaultfault;
  ASSERT_NE(defaultfault.find("ter:ScopeOverwrite"), std::string::npos);

  const std::string body = "a=GetScopes";
  for (const char* length : {"2147483647", "2147483648", "99999999999999999999"}) {
    SCOPED_TRACE(length);
    CgiResult r = testsupport::runcgi(cgiprogram(), postenv(length), body, 20000);
    const std::string shortread = "Couldn't read CGI input from STDIN.~~~ 2147483647 " + body + ".\n";
    const std::string nomemory = "getcgivars(): Could not malloc for cgiinput.\n";
    expectnormalend(r, r.err == nomemory ? nomemory : shortread);
    EXPECT_EQ(r.out, defaultfault);
  }
}

// Every operation of the table, handled in-process against a daemon that
// answers every command with a record of its full size and every byte 'x':
// no text has a terminating zero and every list continuation is non-zero.
// Under the sanitizers this shows any read past a field; here it shows
// that every handler ends, with a bounded number of exchanges and a
// terminated response.
TEST(HostileDaemon, EveryOperationSurvivesRecordsWithoutZeros) {
  testsupport::FakeDaemon daemon;
  for (const kv::Command* c : kv::kCatalogue)
    if (c->response > 0)
      daemon.script(static_cast<std::uint32_t>(c->code),
                    testsupport::Reply::record(std::string(static_cast<std::size_t>(c->response), 'x')));
  std::string error;
  ASSERT_TRUE(daemon.start(&error)) << error;

  auto request = std::make_unique<cgi::Request>();
  for (std::size_t i = 0; i < cgi::kOperationCount; ++i) {
    const std::string name(cgi::operations()[i].name);
    SCOPED_TRACE(name);
    const std::string value = kEnvelopeStart + "<tds:" + name + "><tt:Token>x</tt:Token><tt:Name>x</tt:Name></tds:" +
                              name + ">" + kEnvelopeEnd;
    std::memset(request.get(), 0, sizeof(cgi::Request));
    const std::size_t before = daemon.frames().size();
    ipc::newrequest();
    cgi::handlepair(*request, "x", value.c_str());
    ASSERT_TRUE(daemon.settle(5000));
    EXPECT_LE(daemon.frames().size() - before, 16u * cgi::kMaxListEntries);
    EXPECT_LT(strnlen(request->response, sizeof request->response), sizeof request->response);
  }
}

}  // namespace
