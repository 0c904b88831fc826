// The daemon transport against a scripted peer on 127.0.0.1:7654.
//
// The peer accepts one connection, reads the request header and the payload
// it announces, then writes the scripted reply bytes (optionally in small
// fragments) and either closes at once or waits for the client to close,
// counting anything the client sent beyond the announced payload.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/transport.h"
#include "tests/support/portlock.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

Bytes header(std::uint32_t magic, std::uint32_t command, std::int32_t length, std::uint32_t reserved = 0) {
  Bytes b;
  put32(b, magic);
  put32(b, command);
  put32(b, static_cast<std::uint32_t>(length));
  put32(b, reserved);
  return b;
}

Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr std::uint32_t kMagic = 0x13572468;

struct Script {
  Bytes reply;                 // written once the request has been read
  std::size_t chunk = 0;       // > 0: write the reply in random pieces of 1..chunk bytes
  bool closeatonce = false;    // close right after accepting, reading nothing
  bool closeafterreply = false;
  int delayms = 0;             // pause between reading the request and replying
};

struct Seen {
  bool accepted = false;
  Bytes request;           // the header and the payload it announced
  std::size_t extra = 0;   // bytes after that, until the client closed
};

// Descriptors open in this process: every exchange must close its socket.
std::size_t openfds() {
  std::size_t n = 0;
  for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

bool waitfor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, ms) > 0;
}

bool readexact(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    if (!waitfor(fd, POLLIN, 8000)) return false;
    ssize_t r = recv(fd, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

void serveone(int listener, Script script, Seen* seen) {
  if (!waitfor(listener, POLLIN, 8000)) return;
  int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  seen->accepted = true;
  if (script.closeatonce) {
    close(fd);
    return;
  }
  Bytes head(16);
  if (readexact(fd, head.data(), head.size())) {
    seen->request = head;
    std::int32_t length = static_cast<std::int32_t>(get32(head, 8));
    if (length > 0 && length < (1 << 20)) {
      Bytes payload(static_cast<std::size_t>(length));
      if (readexact(fd, payload.data(), payload.size()))
        seen->request.insert(seen->request.end(), payload.begin(), payload.end());
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(script.delayms));
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::mt19937 random(7);
  for (std::size_t at = 0; at < script.reply.size();) {
    std::size_t n = script.reply.size() - at;
    if (script.chunk > 0) {
      n = std::min<std::size_t>(n, 1 + random() % script.chunk);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ssize_t w = send(fd, script.reply.data() + at, n, MSG_NOSIGNAL);
    if (w <= 0) break;
    at += static_cast<std::size_t>(w);
  }
  if (!script.closeafterreply) {
    std::uint8_t sink[4096];
    while (waitfor(fd, POLLIN, 8000)) {
      ssize_t r = recv(fd, sink, sizeof sink, 0);
      if (r <= 0) break;
      seen->extra += static_cast<std::size_t>(r);
    }
  }
  close(fd);
}

class TransportPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ipc::newrequest();  // each test is a request of its own
    std::string error;
    ASSERT_TRUE(lock_.acquire(120, &error)) << error;
    listener_ = testsupport::listenloopback(testsupport::kDaemonPort, &error);
    ASSERT_GE(listener_, 0) << error;
  }
  void TearDown() override {
    if (peer_.joinable()) peer_.join();
    if (listener_ >= 0) close(listener_);
  }
  void serve(Script script) { peer_ = std::thread(serveone, listener_, std::move(script), &seen_); }
  void finish() {
    if (peer_.joinable()) peer_.join();
  }

  testsupport::PortLock lock_;
  int listener_ = -1;
  std::thread peer_;
  Seen seen_;
};

// Replies and what the client makes of them, with a 64-byte response buffer.
struct ReplyCase {
  const char* name;
  Bytes reply;
  bool closeafterreply;
  std::size_t chunk;
  int expected;            // ipcrequest result
  std::size_t inbuffer;    // payload bytes that land in the buffer; the rest stays untouched
  bool failed;             // the exchange counts as failed (ipc::exchangefailed)
};

TEST_F(TransportPort, RepliesAreJudgedByMagicLengthAndCompleteness) {
  const Bytes payload = pattern(64, 1);
  const auto first = [&](std::size_t n) { return Bytes(payload.begin(), payload.begin() + static_cast<long>(n)); };
  const std::vector<ReplyCase> cases = {
      {"complete reply", concat(header(kMagic, 5, 64), payload), false, 0, 64, 64, false},
      {"shorter than the capacity", concat(header(kMagic, 5, 10), first(10)), false, 0, 10, 10, false},
      {"command and reserved not examined", concat(header(kMagic, 999, 64, 0xffffffff), payload), false, 0, 64, 64, false},
      {"in fragments", concat(header(kMagic, 5, 64), payload), false, 7, 64, 64, false},
      {"wrong magic, payload not read", concat(header(0x13572469, 5, 64), payload), false, 0, 0, 0, true},
      {"magic byte order swapped", concat(header(0x68245713, 5, 64), payload), false, 0, 0, 0, true},
      {"length above the capacity, payload not read", concat(header(kMagic, 5, 65), pattern(65, 1)), false, 0, 0, 0, true},
      {"length 0", header(kMagic, 5, 0), false, 0, 0, 0, false},
      {"negative length", concat(header(kMagic, 5, -4), payload), false, 0, 0, 0, true},
      {"payload cut short", concat(header(kMagic, 5, 64), first(30)), true, 0, 0, 30, true},
      {"header cut short", Bytes{0x68, 0x24, 0x57, 0x13, 5, 0, 0}, true, 0, 0, 0, true},
      {"closed without a reply", {}, true, 0, 0, 0, true},
  };
  const std::size_t fds = openfds();
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen_ = Seen{};
    Script script;
    script.reply = c.reply;
    script.closeafterreply = c.closeafterreply;
    script.chunk = c.chunk;
    serve(script);
    Bytes buffer(64, 0xaa);
    ipc::newrequest();
    int result = ipcrequest(5, nullptr, 0, buffer.data(), static_cast<int>(buffer.size()));
    finish();
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(ipc::exchangefailed(), c.failed);
    Bytes expected = concat(first(c.inbuffer), Bytes(64 - c.inbuffer, 0xaa));
    EXPECT_EQ(buffer, expected);
  }
  EXPECT_EQ(openfds(), fds) << "a socket was left open";
}

TEST_F(TransportPort, HeaderIsLittleEndianAndOnlyTheHeaderGoesOutWithoutPayload) {
  serve(Script{header(kMagic, 0, 0), {}, false, false, 0});
  EXPECT_EQ(ipcrequest(0x01020304, nullptr, 0, nullptr, 0), 0);
  finish();
  ASSERT_TRUE(seen_.accepted);
  EXPECT_EQ(seen_.request, (Bytes{0x68, 0x24, 0x57, 0x13, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen_.extra, 0u);
}

TEST_F(TransportPort, LargestRequestGoesOutWholeAndLargeRepliesComeBack) {
  const Bytes request = pattern(4095, 3);
  const Bytes reply = pattern(4160, 9);  // replies are not limited like requests
  serve(Script{concat(header(kMagic, 171, 4160), reply), 64, false, false, 0});
  Bytes buffer(4160);
  EXPECT_EQ(ipcrequest(171, request.data(), 4095, buffer.data(), 4160), 4160);
  finish();
  EXPECT_EQ(seen_.request, concat(header(kMagic, 171, 4095), request));
  EXPECT_EQ(seen_.extra, 0u);
  EXPECT_EQ(buffer, reply);
}

TEST_F(TransportPort, UnusableRequestsAreRefusedWithoutConnecting) {
  Bytes request(4096);
  EXPECT_EQ(ipcrequest(21, request.data(), 4096, nullptr, 0), -1);
  EXPECT_EQ(ipcrequest(21, request.data(), 100000, nullptr, 0), -1);
  EXPECT_EQ(ipcrequest(21, request.data(), -1, nullptr, 0), -1);
  EXPECT_EQ(ipcrequest(21, nullptr, 8, nullptr, 0), -1);
  EXPECT_FALSE(waitfor(listener_, POLLIN, 200)) << "a refused request opened a connection";
}

TEST_F(TransportPort, ResponsePayloadIsIgnoredWithoutCapacity) {
  serve(Script{concat(header(kMagic, 21, 8), pattern(8, 0)), {}, false, false, 0});
  const Bytes record = pattern(72, 5);
  EXPECT_EQ(ipcrequest(21, record.data(), 72, nullptr, 0), 0);
  finish();
  EXPECT_EQ(seen_.request, concat(header(kMagic, 21, 72), record));
}

TEST_F(TransportPort, NothingListeningGivesMinus3) {
  close(listener_);
  listener_ = -1;
  const Bytes record(72);
  Bytes buffer(72);
  EXPECT_EQ(ipcrequest(20, nullptr, 0, buffer.data(), 72), -3);
  EXPECT_TRUE(ipc::exchangefailed());
  // The rest of the request makes no exchange; a new request tries again.
  EXPECT_EQ(ipcrequest(21, record.data(), 72, nullptr, 0), kIpcClosed);
  ipc::newrequest();
  EXPECT_FALSE(ipc::exchangefailed());
  EXPECT_EQ(ipcrequest(21, record.data(), 72, nullptr, 0), -3);
  const std::size_t fds = openfds();
  for (int i = 0; i < 10; ++i) {
    ipc::newrequest();
    ipcrequest(20, nullptr, 0, buffer.data(), 72);
  }
  EXPECT_EQ(openfds(), fds) << "a socket was left open";
}

TEST_F(TransportPort, PeerClosingBeforeReadingIsAnErrorResultNotSigpipe) {
  signal(SIGPIPE, SIG_DFL);  // a send without MSG_NOSIGNAL would kill the test
  const Bytes record = pattern(4000, 1);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    seen_ = Seen{};
    Script script;
    script.closeatonce = true;
    serve(script);
    ipc::newrequest();
    int result = ipcrequest(23, record.data(), static_cast<int>(record.size()), nullptr, 0);
    finish();
    EXPECT_TRUE(result == -4 || result == -5 || result == 0) << result;
  }
}

TEST_F(TransportPort, SilentPeerIsBoundedByTheTimeout) {
  serve(Script{});  // reads the request, never answers, waits for the client to close
  Bytes buffer(72, 0xaa);
  auto start = Clock::now();
  int result = ipcrequest(20, nullptr, 0, buffer.data(), 72);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  finish();
  EXPECT_EQ(result, 0);
  EXPECT_GE(elapsed, 4500);
  EXPECT_LE(elapsed, 6000);
  EXPECT_EQ(buffer, Bytes(72, 0xaa));
}

TEST_F(TransportPort, PeerStallingInThePayloadIsBoundedByTheSameTimeout) {
  // The header arrives after 3 s; the payload never completes.  The deadline
  // covers the whole exchange, not each read: 5 s in all, not 3 + 5.
  Script script;
  script.reply = concat(header(kMagic, 20, 72), pattern(10, 0));
  script.delayms = 3000;
  serve(script);
  Bytes buffer(72);
  auto start = Clock::now();
  int result = ipcrequest(20, nullptr, 0, buffer.data(), 72);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  finish();
  EXPECT_EQ(result, 0);
  EXPECT_GE(elapsed, 4500);
  EXPECT_LE(elapsed, 6000);
}

TEST_F(TransportPort, ConnectThatNeverCompletesIsBoundedByTheTimeout) {
  // With the accept queue full, new connection attempts are dropped and
  // connect() would wait for the kernel's SYN retries (minutes).
  ASSERT_EQ(listen(listener_, 0), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(testsupport::kDaemonPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = Clock::now();
  int result = ipcrequest(20, nullptr, 0, nullptr, 0);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  for (int fd : fillers) close(fd);
  EXPECT_EQ(result, -3);
  EXPECT_GE(elapsed, 4500);
  EXPECT_LE(elapsed, 6000);
}

// ipcsendall and ipcrecvall on a local socket pair.

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SocketPair, UnusableArguments) {
  char buffer[8] = {};
  EXPECT_EQ(ipcsendall(fds_[0], nullptr, 8), 0);
  EXPECT_EQ(ipcsendall(-1, buffer, 8), 0);
  EXPECT_EQ(ipcsendall(fds_[0], buffer, 0), 0);
  EXPECT_EQ(ipcsendall(fds_[0], buffer, -3), 0);
  EXPECT_EQ(ipcrecvall(fds_[1], nullptr, 8, 8), -1);
  EXPECT_EQ(ipcrecvall(0, buffer, 8, 8), -1);
  EXPECT_EQ(ipcrecvall(-1, buffer, 8, 8), -1);
  EXPECT_EQ(ipcrecvall(fds_[1], buffer, 0, 8), -1);
  EXPECT_EQ(ipcrecvall(fds_[1], buffer, -1, 0), -1);
}

TEST_F(SocketPair, WantedLengthReadsAcrossPiecesAndIsCappedByTheBuffer) {
  std::thread writer([this] {
    for (char c : std::string("abcdefghij")) {
      send(fds_[0], &c, 1, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  char buffer[16] = {};
  EXPECT_EQ(ipcrecvall(fds_[1], buffer, sizeof buffer, 6), 6);
  EXPECT_STREQ(buffer, "abcdef");
  char small[3] = {};
  EXPECT_EQ(ipcrecvall(fds_[1], small, sizeof small, 10), 3);  // never past the buffer
  EXPECT_EQ(std::string(small, 3), "ghi");
  writer.join();
}

TEST_F(SocketPair, WithoutWantedLengthOneReadIsEnough) {
  ASSERT_EQ(send(fds_[0], "xyz", 3, 0), 3);
  char buffer[16] = {};
  EXPECT_EQ(ipcrecvall(fds_[1], buffer, sizeof buffer, 0), 3);
  EXPECT_STREQ(buffer, "xyz");
}

TEST_F(SocketPair, PeerClosingEndsAReceiveWithMinus1EvenAfterSomeBytes) {
  ASSERT_EQ(send(fds_[0], "ab", 2, 0), 2);
  close(fds_[0]);
  fds_[0] = -1;
  char buffer[8];
  EXPECT_EQ(ipcrecvall(fds_[1], buffer, sizeof buffer, 8), -1);
}

TEST_F(SocketPair, SilenceEndsAReceiveAtTheDeadline) {
  char buffer[8];
  auto start = Clock::now();
  EXPECT_EQ(ipcrecvall(fds_[1], buffer, sizeof buffer, 8, ipc::monotonicms() + 200), -1);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(elapsed, 150);
  EXPECT_LE(elapsed, 1000);
}

TEST_F(SocketPair, SendingToAClosedPeerIsMinus1NotSigpipe) {
  signal(SIGPIPE, SIG_DFL);
  close(fds_[1]);
  fds_[1] = -1;
  const char data[] = "payload";
  EXPECT_EQ(ipcsendall(fds_[0], data, sizeof data), -1);
}

TEST_F(SocketPair, SendingAllReturnsTheLength) {
  const Bytes data = pattern(100000, 4);  // more than the socket buffer: several sends
  Bytes received(data.size());
  std::thread reader([&] { ipcrecvall(fds_[1], received.data(), static_cast<int>(received.size()), static_cast<int>(received.size())); });
  EXPECT_EQ(ipcsendall(fds_[0], data.data(), static_cast<int>(data.size())), 100000);
  reader.join();
  EXPECT_EQ(received, data);
}

}  // namespace
