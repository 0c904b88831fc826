#include "ipc/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The daemon's endpoint is built in; there is no setting for it.
constexpr std::uint32_t kDaemonAddress = 0x7f000001;  // 127.0.0.1
constexpr std::uint16_t kDaemonPort = 7654;

constexpr int kSendRetries = 500;   // EINTR/EAGAIN tolerated: kSendRetries + 1 per call
constexpr int kSendRetryMs = 1;
constexpr int kRecvRetries = 2000;  // consecutive EINTR/EAGAIN before giving up
constexpr int kRecvRetryMs = 10;

void sleepms(int ms) {
  timespec ts{};
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void putle32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t getle32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int64_t resolvedeadline(std::int64_t deadline) {
  return deadline < 0 ? ipc::monotonicms() + ipc::kExchangeTimeoutMs : deadline;
}

// Waits until the socket is ready for events or the deadline passes.
// Returns true when poll reported the socket (ready, or in error: the next
// send or recv tells which), false on time-out or a poll failure.
bool waitready(int socket, short events, std::int64_t deadline) {
  for (;;) {
    std::int64_t left = deadline - ipc::monotonicms();
    if (left <= 0) return false;
    pollfd p{};
    p.fd = socket;
    p.events = events;
    int r = poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Closes the socket when the exchange leaves, whatever the path.
class SocketGuard {
 public:
  explicit SocketGuard(int fd) : fd_(fd) {}
  ~SocketGuard() {
    if (fd_ >= 0) close(fd_);
  }
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;

 private:
  int fd_;
};

bool connectdaemon(int socket, std::int64_t deadline) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kDaemonPort);
  address.sin_addr.s_addr = htonl(kDaemonAddress);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return false;
  if (!waitready(socket, POLLOUT, deadline)) {
    errno = ETIMEDOUT;
    return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  errno = error;
  return error == 0;
}

// The exchange state of the current request (see ipc::newrequest).
struct RequestExchanges {
  bool failed;
  bool closed;
  std::int64_t waitedms;  // time spent in the request's exchanges so far
};
RequestExchanges current{};

// Adds the time an exchange took to the request's account when it leaves.
class WaitAccount {
 public:
  explicit WaitAccount(std::int64_t start) : start_(start) {}
  ~WaitAccount() { current.waitedms += ipc::monotonicms() - start_; }
  WaitAccount(const WaitAccount&) = delete;
  WaitAccount& operator=(const WaitAccount&) = delete;

 private:
  std::int64_t start_;
};

const char* nextcall = nullptr;
ipc::FailureReport failurereport = nullptr;

// Marks the request's exchanges failed, reports it and passes the result on.
int failexchange(const char* call, int command, int result, int error) {
  current.failed = true;
  if (failurereport != nullptr) failurereport(call, command, result, error);
  return result;
}

}  // namespace

namespace ipc {

void newrequest() { current = RequestExchanges{}; }
bool exchangefailed() { return current.failed; }
void closeexchanges() { current.closed = true; }
void namecall(const char* call) { nextcall = call; }
void reportfailures(FailureReport report) { failurereport = report; }

std::int64_t monotonicms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace ipc

namespace {

// Sends the pieces in order as one stream (a frame's header and payload go
// out in one segment).  Returns the bytes sent: all of them, or fewer when
// a send failed or the deadline passed.  Retries as ipcsendall says.
int sendpieces(int socket, iovec* piece, int pieces, std::int64_t deadline) {
  int sent = 0;
  int retries = 0;  // not reset by partial sends
  while (pieces > 0) {
    if (piece->iov_len == 0) {
      ++piece;
      --pieces;
      continue;
    }
    if (!waitready(socket, POLLOUT, deadline)) return sent;
    msghdr message{};
    message.msg_iov = piece;
    message.msg_iovlen = static_cast<std::size_t>(pieces);
    ssize_t n = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
      for (std::size_t left = static_cast<std::size_t>(n); left > 0;) {
        std::size_t used = left < piece->iov_len ? left : piece->iov_len;
        piece->iov_base = static_cast<unsigned char*>(piece->iov_base) + used;
        piece->iov_len -= used;
        left -= used;
        if (piece->iov_len == 0) {
          ++piece;
          --pieces;
        }
      }
      continue;
    }
    if (n == 0) return sent;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return sent;
    if (retries > kSendRetries) return sent;
    sleepms(kSendRetryMs);
    ++retries;
  }
  return sent;
}

}  // namespace

int ipcsendall(int socket, const void* data, int length, std::int64_t deadline) {
  if (data == nullptr || socket < 0 || length <= 0) return 0;
  iovec piece{const_cast<void*>(data), static_cast<std::size_t>(length)};
  return sendpieces(socket, &piece, 1, resolvedeadline(deadline)) == length ? length : -1;
}

int ipcrecvall(int socket, void* buffer, int bufferlength, int wanted, std::int64_t deadline) {
  if (buffer == nullptr || socket <= 0 || bufferlength <= 0) return -1;
  deadline = resolvedeadline(deadline);
  int toread = wanted > 0 && wanted < bufferlength ? wanted : bufferlength;
  unsigned char* p = static_cast<unsigned char*>(buffer);
  int count = 0;
  int retries = 0;  // consecutive EINTR/EAGAIN
  while (count < toread) {
    if (!waitready(socket, POLLIN, deadline)) return -1;
    ssize_t n = recv(socket, p + count, static_cast<size_t>(toread - count), 0);
    if (n > 0) {
      count += static_cast<int>(n);
      retries = 0;
      if (wanted <= 0) return count;
      continue;
    }
    if (n == 0) return -1;
    if (errno == ECONNRESET) return -1;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (retries >= kRecvRetries) return count;
    sleepms(kRecvRetryMs);
    ++retries;
  }
  return count;
}

int ipcrequest(int command, const void* request, int requestlength, void* response, int capacity) {
  const char* call = nextcall;
  nextcall = nullptr;
  const auto failexchange = [call, command](int result, int error = 0) {
    return ::failexchange(call, command, result, error);
  };
  if (requestlength >= ipc::kRequestLimit || requestlength < 0) return kIpcTooLong;
  if (requestlength > 0 && request == nullptr) return kIpcTooLong;
  if (current.failed || current.closed) return kIpcClosed;
  if (response == nullptr) capacity = 0;
  // The request waits for the daemon kExchangeTimeoutMs in all: this
  // exchange has what its earlier exchanges left.
  const std::int64_t start = ipc::monotonicms();
  if (current.waitedms >= ipc::kExchangeTimeoutMs) return failexchange(kIpcNoConnection, ETIMEDOUT);
  const std::int64_t deadline = start + (ipc::kExchangeTimeoutMs - current.waitedms);
  WaitAccount account(start);

  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return failexchange(kIpcNoSocket, errno);
  SocketGuard guard(fd);

  if (!connectdaemon(fd, deadline)) return failexchange(kIpcNoConnection, errno);

  unsigned char header[ipc::kHeaderSize] = {};
  putle32(header + ipc::kMagicOffset, ipc::kMagic);
  putle32(header + ipc::kCommandOffset, static_cast<std::uint32_t>(command));
  putle32(header + ipc::kLengthOffset, static_cast<std::uint32_t>(requestlength));
  putle32(header + ipc::kReservedOffset, 0);
  iovec frame[2] = {{header, ipc::kHeaderSize}, {const_cast<void*>(request), static_cast<std::size_t>(requestlength)}};
  const int sent = sendpieces(fd, frame, requestlength > 0 ? 2 : 1, deadline);
  if (sent < ipc::kHeaderSize) return failexchange(kIpcHeaderNotSent);
  if (sent < ipc::kHeaderSize + requestlength) return failexchange(kIpcPayloadNotSent);

  if (ipcrecvall(fd, header, ipc::kHeaderSize, ipc::kHeaderSize, deadline) != ipc::kHeaderSize)
    return failexchange(kIpcNoResponse);
  if (getle32(header + ipc::kMagicOffset) != ipc::kMagic) return failexchange(kIpcNoResponse);
  const std::int32_t length = static_cast<std::int32_t>(getle32(header + ipc::kLengthOffset));
  if (length < 0) return failexchange(kIpcNoResponse);
  // A header of length 0 answers; so does any header to a call that takes
  // no record back (set and signal calls ignore a reply payload).
  if (length == 0 || capacity == 0) return kIpcNoResponse;
  if (length > capacity) return failexchange(kIpcNoResponse);
  if (ipcrecvall(fd, response, capacity, length, deadline) != length) return failexchange(kIpcNoResponse);
  return length;
}
