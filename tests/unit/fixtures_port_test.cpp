// Tests of the test fixtures themselves, where a fault would make other
// tests pass or fail for the wrong reason: the escapes and record building
// of the case files, the diff reports, the fake daemon's replies as a raw
// socket client sees them, and the CGI runner.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "records/recordinfo.h"
#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"
#include "tests/support/goldencase.h"
#include "tests/support/recordtext.h"
#include "tests/support/textescape.h"

extern char** environ;

namespace {

using namespace testsupport;
using namespace std::string_literals;

// This test program doubles as the child that the CGI runner tests start
// (through /proc/self/exe): the variable FIXTURES_CHILD selects what it does,
// before any test runs.
[[maybe_unused]] const bool kChild = [] {
  const char* mode = std::getenv("FIXTURES_CHILD");
  if (!mode) return false;
  std::string m = mode;
  if (m == "env") {
    for (char** e = environ; *e; ++e) std::printf("%s\n", *e);
  } else if (m == "echo") {  // stdin to stdout, a note on stderr
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) std::fwrite(buf, 1, n, stdout);
    std::fputs("to stderr", stderr);
  } else if (m == "head") {  // reads 4 bytes of a long input, then leaves
    char buf[4];
    std::size_t n = std::fread(buf, 1, sizeof buf, stdin);
    std::fwrite(buf, 1, n, stdout);
  } else if (m == "sleep") {
    for (;;) ::pause();
  } else if (m == "exit3") {
    std::fflush(stdout);
    std::_Exit(3);
  } else if (m == "abort") {
    std::abort();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}();

// ---- escapes ---------------------------------------------------------------

TEST(CaseEscapes, DecodeTheDocumentedEscapes) {
  struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"Status: 200 OK\\r\\n", "Status: 200 OK\r\n"},
      {"a\\tb\\\\c", "a\tb\\c"},
      {"\\x41\\x4a\\x00z\\xff", "AJ\0z\xff"s},
      {"\\\\r", "\\r"},  // an escaped backslash, then a plain r
      {"%41+&=", "%41+&="},
  };
  for (const auto& c : cases) {
    std::string out, error;
    EXPECT_TRUE(unescape(c.text, &out, &error)) << c.text << ": " << error;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
  for (const char* bad : {"\\q", "abc\\", "\\x4", "\\xg1"}) {
    std::string out, error;
    EXPECT_FALSE(unescape(bad, &out, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// What the runner prints as "actual output, in case-file syntax" must read
// back as the same bytes, whatever they are.
TEST(CaseEscapes, CaseTextReadsBackAsTheSameBytes) {
  std::string bytes = "# not a comment\r\n[stdout]\n trailing blank \n\\x41 ";
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\r\n<a>" + std::string(120, 'x') + "</a><b>" + std::string(120, 'y') + "</b>\r\n\r\nend ";
  std::string text = "[description]\nround trip\n[stdout]\n" + casetext(bytes) + "\n";
  GoldenCase c;
  std::string error;
  ASSERT_TRUE(parsecase(text, &c, &error)) << error << "\n" << text;
  EXPECT_EQ(c.expectedout, bytes);
}

// ---- case files --------------------------------------------------------------

TEST(CaseFile, ParsesEverySection) {
  const char* text =
      "# A comment before the first section.\n"
      "[description]\n"
      "Two lines of\n"
      "description.\n"
      "[env]\n"
      "REQUEST_METHOD=POST\n"
      "QUERY_STRING=\n"
      "CONTENT_TYPE=text/xml; a=\\x22b\\x22\n"
      "[stdin]\n"
      "<a>\n"
      "\n"
      "  <b/>\\r\\n\n"
      "[daemon]\n"
      "reply 130 record ONVIF_SCOPES_S\n"
      "  entries[1].ScopeDef = -2\n"
      "  entries[1].ScopeItem = onvif://x\n"
      "  entries[2].ScopeItem fill x\n"
      "  entries[3].ScopeItem fill y 63\n"
      "reply 130 hex 01 02 0304 magic=0x11223344 length=-1\n"
      "  05 06\n"
      "reply 130 empty length=4096 command=7 reserved=9\n"
      "reply 20 record ONVIF_SCOPES_S short=100 fragments=1 delay=0 size=200\n"
      "reply 21 close\n"
      "reply 22 silence\n"
      "[stdout]\n"
      "Status: 200 OK\\r\\n\n"
      "Content-Length: \\L\\r\\n\n"
      "\\r\\n\n"
      "abc\n"
      "def\n"
      "[frames]\n"
      "frame 130\n"
      "frame 128 record ONVIF_SCOPE_S\n"
      "  ScopeDef = 1\n"
      "frame 133 hex 00 ff\n"
      "[options]\n"
      "timeout = 3\n"
      "exit = 1\n";
  GoldenCase c;
  std::string error;
  ASSERT_TRUE(parsecase(text, &c, &error)) << error;
  EXPECT_EQ(c.description, "Two lines of description.");
  Environment env = {{"REQUEST_METHOD", "POST"},
                     {"QUERY_STRING", ""},
                     {"CONTENT_TYPE", "text/xml; a=\"b\""},
                     {"CONTENT_LENGTH", "11"}};  // added: the size of [stdin]
  EXPECT_EQ(c.env, env);
  EXPECT_EQ(c.input, "<a>  <b/>\r\n");
  EXPECT_EQ(c.expectedout, "Status: 200 OK\r\nContent-Length: 6\r\n\r\nabcdef");
  EXPECT_EQ(c.timeoutseconds, 3);
  EXPECT_EQ(c.exitstatus, 1);
  EXPECT_FALSE(c.nodaemon);

  ASSERT_EQ(c.replies.size(), 6u);
  const records::RecordInfo* scopes = records::findrecord("ONVIF_SCOPES_S");
  ASSERT_NE(scopes, nullptr);
  const Reply& r0 = c.replies[0].reply;
  EXPECT_EQ(c.replies[0].command, 130u);
  ASSERT_EQ(r0.payload.size(), scopes->size);
  // Entry i of the scope table starts at 68 * i; ScopeItem at 4 in it.
  std::string expected(scopes->size, '\0');
  expected.replace(68, 4, "\xfe\xff\xff\xff");
  expected.replace(72, 9, "onvif://x");
  expected.replace(68 * 2 + 4, 64, std::string(64, 'x'));  // no terminating zero
  expected.replace(68 * 3 + 4, 63, std::string(63, 'y'));
  EXPECT_EQ(visible(r0.payload), visible(expected));
  EXPECT_EQ(r0.magic, kIpcMagic);
  EXPECT_FALSE(r0.length);

  const Reply& r1 = c.replies[1].reply;
  EXPECT_EQ(r1.payload, "\x01\x02\x03\x04\x05\x06");
  EXPECT_EQ(r1.magic, 0x11223344u);
  EXPECT_EQ(r1.length, -1);

  const Reply& r2 = c.replies[2].reply;
  EXPECT_EQ(r2.payload, "");
  EXPECT_EQ(r2.length, 4096);
  EXPECT_EQ(r2.command, 7u);
  EXPECT_EQ(r2.reserved, 9u);

  const Reply& r3 = c.replies[3].reply;
  EXPECT_EQ(c.replies[3].command, 20u);
  EXPECT_EQ(r3.payload, std::string(200, '\0'));
  EXPECT_EQ(r3.cut, 100u);
  EXPECT_EQ(r3.fragment, 1u);
  EXPECT_EQ(r3.delayms, 0);
  EXPECT_EQ(c.replies[4].reply.action, Reply::Action::close);
  EXPECT_EQ(c.replies[5].reply.action, Reply::Action::silence);

  ASSERT_EQ(c.frames.size(), 3u);
  EXPECT_EQ(c.frames[0].command, 130u);
  EXPECT_EQ(c.frames[0].payload, "");
  EXPECT_EQ(c.frames[1].payload, std::string("\x01\0\0\0", 4) + std::string(64, '\0'));
  EXPECT_EQ(c.frames[1].record, records::findrecord("ONVIF_SCOPE_S"));
  EXPECT_EQ(c.frames[2].payload, "\x00\xff"s);
}

TEST(CaseFile, ContentLengthCanBeGivenOrLeftOut) {
  GoldenCase c;
  std::string error;
  ASSERT_TRUE(parsecase("[description]\nd\n[env]\nCONTENT_LENGTH=10\n[stdin]\nabcd\n[stdout]\n", &c, &error)) << error;
  EXPECT_EQ(c.env, (Environment{{"CONTENT_LENGTH", "10"}}));
  ASSERT_TRUE(parsecase("[description]\nd\n[env]\nunset CONTENT_LENGTH\n[stdin]\nabcd\n[stdout]\n", &c, &error)) << error;
  EXPECT_TRUE(c.env.empty());
  ASSERT_TRUE(parsecase("[description]\nd\n[stdout]\nx\n[daemon]\nabsent\n", &c, &error)) << error;
  EXPECT_TRUE(c.env.empty());
  EXPECT_TRUE(c.nodaemon);
}

TEST(CaseFile, ErrorsNameTheLine) {
  struct {
    const char* text;
    const char* start;  // the error begins so
  } cases[] = {
      {"[description]\nd\n[stdout]\nabc \n", "line 4:"},                 // invisible trailing blank
      {"[description]\nd\n[stdout]\na\\qb\n", "line 4:"},                // bad escape
      {"[description]\nd\n[sdtout]\n", "line 3: unknown section"},
      {"[description]\nd\n", "line 3: the case has no [stdout]"},
      {"[stdout]\nx\n", "line 3: the case has no [description]"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 record ONVIF_SCOPES_S\n  entries[0].ScopeItem fill x 65\n", "line 6:"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 record ONVIF_SCOPES_S\n  entries[8].ScopeItem = a\n", "line 6:"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 record ONVIF_SCOPES_S\n  entries[0].ScopeDef = 4294967296\n", "line 6:"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 record ONVIF_NOSUCH_S\n", "line 5: no record"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 hex 01 short=1\n", "line 5: short=1"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 empty bogus=1\n", "line 5: unknown reply setting"},
      {"[description]\nd\n[stdout]\n[daemon]\nreply 130 reply\n", "line 5: unknown reply kind"},
      {"[description]\nd\n[stdout]\n[frames]\n  ScopeDef = 1\n", "line 5:"},
      {"[description]\nd\n[stdout]\n\\L\n", "line 4: \\L needs an empty line"},
      {"[description]\nd\n[env]\nA=1\nA=2\n[stdout]\n", "line 5: A is set twice"},
  };
  // A 64-character text does not fit the 64-byte ScopeItem with its zero.
  std::string toolong = "[description]\nd\n[stdout]\n[daemon]\nreply 130 record ONVIF_SCOPES_S\n  entries[0].ScopeItem = " +
                        std::string(64, 'a') + "\n";
  for (const auto& c : cases) {
    GoldenCase g;
    std::string error;
    EXPECT_FALSE(parsecase(c.text, &g, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.start, 0), 0u) << "got: " << error << "\nfor:\n" << c.text;
  }
  GoldenCase g;
  std::string error;
  EXPECT_FALSE(parsecase(toolong, &g, &error));
  EXPECT_EQ(error.rfind("line 6:", 0), 0u) << error;
}

// describerecord() walks the field lists itself; every path it writes must
// be one that findfield() resolves to the same bytes, for every record.
TEST(RecordText, EveryRecordRoundTripsThroughItsAssignments) {
  std::size_t count = 0;
  const records::RecordInfo* const* all = records::allrecords(&count);
  ASSERT_GT(count, 0u);
  for (std::size_t r = 0; r < count; ++r) {
    const records::RecordInfo& rec = *all[r];
    std::string image(rec.size, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(1 + (i * 7) % 250);
    std::string rebuilt(rec.size, '\0');
    for (const std::string& line : describerecord(rec, image)) {
      std::string error;
      EXPECT_TRUE(assignfield(rec, line, &rebuilt, &error)) << rec.name << ": " << line << ": " << error;
    }
    EXPECT_EQ(hexdump(rebuilt, ""), hexdump(image, "")) << rec.name;
  }
}

// ---- reports -----------------------------------------------------------------

TEST(Reports, TextDiffShowsLineEnds) {
  EXPECT_EQ(comparetext("a\r\nb", "a\r\nb"), "");
  std::string d = comparetext("Status: 200 OK\r\nX", "Status: 200 OK\nX");
  EXPECT_NE(d.find("byte 14 (line 1, column 15)"), std::string::npos) << d;
  EXPECT_NE(d.find("expected: Status: 200 OK\\r\\nX"), std::string::npos) << d;
  EXPECT_NE(d.find("actual:   Status: 200 OK\\nX"), std::string::npos) << d;
}

TEST(Reports, FrameDiffNamesFieldsAndHeaderFaults) {
  const records::RecordInfo* scope = records::findrecord("ONVIF_SCOPE_S");
  ASSERT_NE(scope, nullptr);
  ExpectedFrame e;
  e.command = 128;
  e.record = scope;
  e.payload.assign(scope->size, '\0');
  std::string error;
  ASSERT_TRUE(assignfield(*scope, "ScopeItem = onvif://a", &e.payload, &error)) << error;
  e.line = 7;
  Frame a;
  a.magic = kIpcMagic;
  a.command = 128;
  a.length = scope->size;
  a.payload = e.payload;
  a.complete = true;
  EXPECT_EQ(compareframes({e}, {a}), "");

  Frame b = a;
  b.payload[4 + 8] = 'b';
  b.reserved = 5;
  b.trailing = "xy";
  std::string d = compareframes({e}, {b});
  EXPECT_NE(d.find("frame 1 (case line 7)"), std::string::npos) << d;
  EXPECT_NE(d.find("ScopeItem (offset 4): expected \"onvif://a\", got \"onvif://b\""), std::string::npos) << d;
  EXPECT_NE(d.find("reserved word 5"), std::string::npos) << d;
  EXPECT_NE(d.find("2 bytes sent after"), std::string::npos) << d;

  std::string missing = compareframes({e, e}, {a});
  EXPECT_NE(missing.find("frame 2 (case line 7): missing"), std::string::npos) << missing;
  std::string extra = compareframes({}, {a});
  EXPECT_NE(extra.find("frame 1: not expected; got command 128, length 68"), std::string::npos) << extra;
}

// ---- fake daemon -------------------------------------------------------------

std::string header(std::uint32_t magic, std::uint32_t command, std::int32_t length, std::uint32_t reserved = 0) {
  std::string h;
  for (std::uint32_t w : {magic, command, static_cast<std::uint32_t>(length), reserved})
    for (int i = 0; i < 4; ++i) h += static_cast<char>((w >> (8 * i)) & 0xff);
  return h;
}

std::uint32_t word(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

int connectto(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Received {
  std::string bytes;
  bool closed = false;  // the daemon closed the connection
  int reads = 0;        // recv calls that returned data
};

// Reads up to want bytes, or until the daemon closes or timeoutms pass.
void receive(int fd, std::size_t want, int timeoutms, Received* r) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
  while (r->bytes.size() < want) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) return;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, want - r->bytes.size()), 0);
    if (n <= 0) {
      r->closed = true;
      return;
    }
    r->bytes.append(buf, static_cast<std::size_t>(n));
    ++r->reads;
  }
}

// One exchange as the CGI makes it: request out, header and the announced
// payload in, close.
Received exchange(const std::string& request, int port = kDaemonPort) {
  Received r;
  int fd = connectto(port);
  if (fd < 0) return r;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  receive(fd, 16, 5000, &r);
  if (r.bytes.size() == 16) {
    auto length = static_cast<std::int32_t>(word(r.bytes, 8));
    if (length > 0 && length <= (1 << 20)) receive(fd, 16 + static_cast<std::size_t>(length), 5000, &r);
  }
  ::close(fd);
  return r;
}

class FakeDaemonTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(daemon.start(&error)) << error;
  }
  FakeDaemon daemon;
};

TEST_F(FakeDaemonTest, RepliesInScriptOrderAndRepeatsTheLast) {
  daemon.script(130, Reply::record("first"));
  daemon.script(130, Reply::record("second"));
  std::string scope(68, 's');
  EXPECT_EQ(exchange(header(kIpcMagic, 130, 0)).bytes, header(kIpcMagic, 130, 5) + "first");
  EXPECT_EQ(exchange(header(kIpcMagic, 130, 68) + scope).bytes, header(kIpcMagic, 130, 6) + "second");
  EXPECT_EQ(exchange(header(kIpcMagic, 130, 0)).bytes, header(kIpcMagic, 130, 6) + "second");
  EXPECT_EQ(exchange(header(kIpcMagic, 20, 0)).bytes, header(kIpcMagic, 20, 0));  // unscripted
  ASSERT_TRUE(daemon.settle(5000));
  std::vector<Frame> f = daemon.frames();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_TRUE(f[1].complete);
  EXPECT_EQ(f[1].magic, kIpcMagic);
  EXPECT_EQ(f[1].command, 130u);
  EXPECT_EQ(f[1].length, 68);
  EXPECT_EQ(f[1].payload, scope);
  EXPECT_EQ(f[3].command, 20u);
  EXPECT_EQ(f[3].payload, "");
}

TEST_F(FakeDaemonTest, SendsHeaderWordsAsScripted) {
  Reply badmagic = Reply::record("xyz");
  badmagic.magic = 0x12345678;
  Reply negative = Reply::empty();
  negative.length = -1;
  Reply oversize = Reply::record("ab");
  oversize.length = 100000;
  oversize.command = 9;
  oversize.reserved = 77;
  daemon.script(1, badmagic);
  daemon.script(2, negative);
  daemon.script(3, oversize);
  EXPECT_EQ(exchange(header(kIpcMagic, 1, 0)).bytes, header(0x12345678, 1, 3) + "xyz");
  EXPECT_EQ(exchange(header(kIpcMagic, 2, 0)).bytes, header(kIpcMagic, 2, -1));
  // The client reads what was sent, not what was announced.
  int fd = connectto(kDaemonPort);
  ASSERT_GE(fd, 0);
  std::string req = header(kIpcMagic, 3, 0);
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  Received r;
  receive(fd, 18, 5000, &r);
  ::close(fd);
  EXPECT_EQ(r.bytes, header(kIpcMagic, 9, 100000, 77) + "ab");
}

TEST_F(FakeDaemonTest, ShortReplyStopsEarlyAndCloses) {
  Reply r = Reply::record(std::string(548, 'p'));
  r.cut = 100;
  daemon.script(130, r);
  Received got = exchange(header(kIpcMagic, 130, 0));
  EXPECT_EQ(got.bytes, header(kIpcMagic, 130, 548) + std::string(100, 'p'));
  EXPECT_TRUE(got.closed);
}

TEST_F(FakeDaemonTest, FragmentsArriveInManyReads) {
  std::string payload;
  for (int i = 0; i < 40; ++i) payload += static_cast<char>('a' + i % 26);
  Reply r = Reply::record(payload);
  r.fragment = 1;
  r.delayms = 2;
  daemon.script(40, r);
  Received got = exchange(header(kIpcMagic, 40, 0));
  EXPECT_EQ(got.bytes, header(kIpcMagic, 40, 40) + payload);
  EXPECT_GE(got.reads, 10) << "the reply came in too few pieces to exercise short reads";
}

TEST_F(FakeDaemonTest, CloseAndSilence) {
  daemon.script(5, Reply::closeconnection());
  daemon.script(6, Reply::silent());
  Received closed = exchange(header(kIpcMagic, 5, 0));
  EXPECT_EQ(closed.bytes, "");
  EXPECT_TRUE(closed.closed);

  int fd = connectto(kDaemonPort);
  ASSERT_GE(fd, 0);
  std::string req = header(kIpcMagic, 6, 0);
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  Received silent;
  receive(fd, 1, 300, &silent);
  EXPECT_EQ(silent.bytes, "");
  EXPECT_FALSE(silent.closed) << "silence must keep the connection open";
  EXPECT_FALSE(daemon.settle(100)) << "the silent connection is still being served";
  ::close(fd);
  EXPECT_TRUE(daemon.settle(5000));
  // The daemon serves the next connection once the client has gone.
  EXPECT_EQ(exchange(header(kIpcMagic, 7, 0)).bytes, header(kIpcMagic, 7, 0));
  EXPECT_EQ(daemon.frames().size(), 3u);
}

TEST_F(FakeDaemonTest, RecordsBadRequestsWithoutHanging) {
  daemon.setlimits(1024, 300);
  // Half a header, then the client closes.
  int fd = connectto(kDaemonPort);
  ASSERT_GE(fd, 0);
  ::send(fd, "\x68\x24\x57\x13\x01\x00\x00\x00", 8, MSG_NOSIGNAL);
  ::close(fd);
  // More payload announced than the daemon reads: refused, connection closed.
  Received big = exchange(header(kIpcMagic, 2, 1 << 21));
  EXPECT_TRUE(big.closed);
  EXPECT_EQ(big.bytes, "");
  // A payload that never comes: the daemon gives up after its time-out.
  auto before = std::chrono::steady_clock::now();
  Received slow = exchange(header(kIpcMagic, 3, 10) + "abc");
  EXPECT_TRUE(slow.closed);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  // Bytes beyond the announced payload are kept as trailing.
  EXPECT_EQ(exchange(header(kIpcMagic, 4, 2) + "abXY").bytes, header(kIpcMagic, 4, 0));
  // A client that keeps the connection open after its reply is noted.
  fd = connectto(kDaemonPort);
  ASSERT_GE(fd, 0);
  std::string req = header(kIpcMagic, 8, 0);
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  Received reply;
  receive(fd, 16, 5000, &reply);
  EXPECT_EQ(reply.bytes, header(kIpcMagic, 8, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ::close(fd);

  ASSERT_TRUE(daemon.settle(5000));
  std::vector<Frame> f = daemon.frames();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_FALSE(f[0].complete);
  EXPECT_NE(f[0].problem.find("8 of 16 header bytes"), std::string::npos) << f[0].problem;
  EXPECT_FALSE(f[1].complete);
  EXPECT_NE(f[1].problem.find("2097152"), std::string::npos) << f[1].problem;
  EXPECT_FALSE(f[2].complete);
  EXPECT_EQ(f[2].payload, "abc");
  EXPECT_TRUE(f[3].complete);
  EXPECT_EQ(f[3].payload, "ab");
  EXPECT_EQ(f[3].trailing, "XY");
  EXPECT_EQ(f[3].problem, "");
  EXPECT_TRUE(f[4].complete);
  EXPECT_NE(f[4].problem.find("kept the connection open"), std::string::npos) << f[4].problem;
}

TEST(FakeDaemonPort, TakenPortFailsAtOnceWithAMessage) {
  std::string error;
  int holder = listenloopback(0, &error);
  ASSERT_GE(holder, 0) << error;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  int port = ntohs(sa.sin_port);
  FakeDaemon d(port);
  EXPECT_FALSE(d.start(&error));
  EXPECT_NE(error.find(std::to_string(port)), std::string::npos) << error;
  ::close(holder);
}

TEST(NoDaemonPort, ConnectionsAreRefused) {
  NoDaemon none;
  std::string error;
  ASSERT_TRUE(none.start(&error)) << error;
  EXPECT_EQ(connectto(kDaemonPort), -1);
}

// ---- CGI runner --------------------------------------------------------------

// This program, run again as the child: under an emulator the build names a
// script that starts it there (ONVIF_TEST_SELF), since /proc/self/exe is the
// emulator's own file.
const char* const kSelf = [] {
  const char* self = std::getenv("ONVIF_TEST_SELF");
  return self != nullptr && *self != 0 ? self : "/proc/self/exe";
}();

TEST(CgiRunner, PassesExactlyTheGivenEnvironment) {
  CgiResult r = runcgi(kSelf, {{"FIXTURES_CHILD", "env"}, {"QUERY_STRING", "a=1&&b=2"}, {"EMPTY", ""}}, "", 10000);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.out, "FIXTURES_CHILD=env\nQUERY_STRING=a=1&&b=2\nEMPTY=\n");
  EXPECT_EQ(r.exitstatus, 0);
}

TEST(CgiRunner, CarriesBytesBothWaysAndStderrApart) {
  std::string input = "a\0b\r\n"s;
  for (int i = 0; i < 300000; ++i) input += static_cast<char>(i % 256);  // more than a pipe holds
  CgiResult r = runcgi(kSelf, {{"FIXTURES_CHILD", "echo"}}, input, 10000);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_TRUE(r.out == input) << "stdout differs; " << r.out.size() << " of " << input.size() << " bytes";
  EXPECT_EQ(r.err, "to stderr");
  EXPECT_EQ(r.exitstatus, 0);
  EXPECT_FALSE(r.timedout);
}

TEST(CgiRunner, ProgramThatStopsReadingEarly) {
  CgiResult r = runcgi(kSelf, {{"FIXTURES_CHILD", "head"}}, std::string(1 << 20, 'z'), 10000);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.out, "zzzz");
  EXPECT_EQ(r.exitstatus, 0);
  EXPECT_FALSE(r.timedout);
}

TEST(CgiRunner, ReportsHowTheProgramEnded) {
  CgiResult exit3 = runcgi(kSelf, {{"FIXTURES_CHILD", "exit3"}}, "", 10000);
  EXPECT_EQ(exit3.exitstatus, 3);
  EXPECT_EQ(exit3.termsignal, 0);
  CgiResult aborted = runcgi(kSelf, {{"FIXTURES_CHILD", "abort"}}, "", 10000);
  EXPECT_EQ(aborted.termsignal, SIGABRT);
  EXPECT_EQ(aborted.exitstatus, -1);

  auto before = std::chrono::steady_clock::now();
  CgiResult hung = runcgi(kSelf, {{"FIXTURES_CHILD", "sleep"}}, "", 300);
  EXPECT_TRUE(hung.timedout);
  EXPECT_EQ(hung.termsignal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

  CgiResult missing = runcgi("no-such-program-here", {}, "", 1000);
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("no-such-program-here"), std::string::npos) << missing.error;
}

}  // namespace
