#include "configd/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "configd/recordjson.h"
#include "ipc/catalogue.h"
#include "ipc/transport.h"

namespace configd {

namespace {

constexpr int kMaxConnections = 64;
constexpr std::size_t kDrainLimit = 64 * 1024;

std::int64_t monotonicms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t wallclockms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::uint32_t getle32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putle32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

enum class Read { complete, closed, timedout, failed };

// Reads exactly n bytes before the deadline.  *got counts what arrived.
Read readexact(int fd, unsigned char* buffer, std::size_t n, std::int64_t deadline, std::size_t* got) {
  *got = 0;
  while (*got < n) {
    const std::int64_t left = deadline - monotonicms();
    if (left <= 0) return Read::timedout;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Read::failed;
    if (r == 0) return Read::timedout;
    const ssize_t k = recv(fd, buffer + *got, n - *got, 0);
    if (k == 0) return Read::closed;
    if (k < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return Read::failed;
    }
    *got += static_cast<std::size_t>(k);
  }
  return Read::complete;
}

bool sendall(int fd, const std::string& data, std::int64_t deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const std::int64_t left = deadline - monotonicms();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const ssize_t k = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (k <= 0) return false;
    sent += static_cast<std::size_t>(k);
  }
  return true;
}

// After the reply: let the client read it and close first, so that bytes it
// sent beyond its frame do not turn our close into a reset that could
// destroy the reply in flight.
void drain(int fd, std::int64_t deadline) {
  shutdown(fd, SHUT_WR);
  unsigned char buffer[512];
  std::size_t total = 0;
  while (total < kDrainLimit) {
    const std::int64_t left = deadline - monotonicms();
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    const ssize_t k = recv(fd, buffer, sizeof buffer, 0);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k <= 0) return;
    total += static_cast<std::size_t>(k);
  }
}

std::string shortname(const kv::Command& c) {
  std::string name = c.name;
  return name.rfind("KV_", 0) == 0 ? name.substr(3) : name;
}

const char* readproblem(Read r) {
  switch (r) {
    case Read::closed: return "the client closed the connection";
    case Read::timedout: return "time-out";
    case Read::failed: return "receive error";
    case Read::complete: break;
  }
  return "";
}

}  // namespace

Server::Server(State initial, ServerOptions options) : state_(std::move(initial)), options_(std::move(options)) {}

Server::~Server() {
  if (listenfd_ >= 0) close(listenfd_);
}

void Server::log(const std::string& line) {
  static std::mutex mutex;
  const std::string whole = "configd: " + line + "\n";
  std::lock_guard<std::mutex> lock(mutex);
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

bool Server::listen(std::uint32_t address, std::uint16_t port, std::string* error) {
  listenfd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenfd_ < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  setsockopt(listenfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address);
  if (bind(listenfd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listenfd_, 128) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

void Server::run(int stopfd) {
  for (;;) {
    pollfd p[2] = {{listenfd_, POLLIN, 0}, {stopfd, POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
    if ((p[0].revents & POLLIN) == 0) continue;
    const int fd = accept4(listenfd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;  // the client gave up already, or descriptors ran out for a moment
    {
      std::lock_guard<std::mutex> lock(countmutex_);
      if (active_ >= kMaxConnections) {
        close(fd);
        log("dropped a connection: " + std::to_string(kMaxConnections) + " are being served");
        continue;
      }
      ++active_;
    }
    std::thread([this, fd] { serve(fd); }).detach();
  }
  close(listenfd_);
  listenfd_ = -1;
  std::unique_lock<std::mutex> lock(countmutex_);
  countchanged_.wait(lock, [this] { return active_ == 0; });
}

void Server::serve(int fd) {
  std::string line;
  const bool replied = exchange(fd, &line);
  if (replied) drain(fd, monotonicms() + options_.timeoutms);
  close(fd);
  if (!options_.quiet || !replied) log(line);
  std::lock_guard<std::mutex> lock(countmutex_);
  --active_;
  countchanged_.notify_all();
}

bool Server::exchange(int fd, std::string* line) {
  const std::int64_t deadline = monotonicms() + options_.timeoutms;
  unsigned char header[ipc::kHeaderSize];
  std::size_t got = 0;
  const Read h = readexact(fd, header, sizeof header, deadline, &got);
  if (h != Read::complete) {
    *line = got == 0 && h == Read::closed ? "dropped: the client sent nothing"
            : got == 0 && h == Read::timedout
                ? "dropped: no frame within " + std::to_string(options_.timeoutms) + " ms"
                : "dropped: header cut short after " + std::to_string(got) + " bytes (" + readproblem(h) + ")";
    return false;
  }
  const kv::Command* row = checkheader(header, line);
  if (row == nullptr) return false;
  std::string payload(static_cast<std::size_t>(row->request), '\0');
  if (!payload.empty()) {
    const Read r = readexact(fd, reinterpret_cast<unsigned char*>(&payload[0]), payload.size(), deadline, &got);
    if (r != Read::complete) {
      *line = "refused: " + shortname(*row) + " cut short after " + std::to_string(got) + " of " +
              std::to_string(row->request) + " bytes (" + readproblem(r) + ")";
      return false;
    }
  }
  std::string reply;
  if (!answer(*row, std::move(payload), &reply, line)) return false;
  if (!sendall(fd, reply, monotonicms() + options_.timeoutms)) {
    *line += "; the reply could not be sent";
    return false;
  }
  return true;
}

const kv::Command* Server::checkheader(const unsigned char* header, std::string* line) {
  const std::uint32_t magic = getle32(header + ipc::kMagicOffset);
  const std::uint32_t code = getle32(header + ipc::kCommandOffset);
  const std::int32_t length = static_cast<std::int32_t>(getle32(header + ipc::kLengthOffset));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", magic);
  if (magic != ipc::kMagic) {
    *line = std::string("refused: wrong magic ") + hex;
    return nullptr;
  }
  if (length < 0 || length >= ipc::kRequestLimit) {
    *line = "refused: command " + std::to_string(code) + " announces " + std::to_string(length) + " bytes";
    return nullptr;
  }
  const kv::Command* row = code <= 0xffff ? kv::findcommand(static_cast<int>(code)) : nullptr;
  if (row == nullptr) {
    *line = "refused: unknown command " + std::to_string(code);
    return nullptr;
  }
  if (length != row->request) {
    *line = "refused: " + shortname(*row) + " with " + std::to_string(length) + " bytes (it takes " +
            std::to_string(row->request) + ")";
    return nullptr;
  }
  return row;
}

bool Server::answer(const kv::Command& row, std::string payload, std::string* reply, std::string* line) {
  const std::string name = shortname(row);
  Outcome outcome;
  {
    std::lock_guard<std::mutex> lock(statemutex_);
    State work = state_;
    Context context;
    context.nowms = wallclockms();
    context.advertise = options_.advertise;
    try {
      outcome = execute(work, row, payload, context);
    } catch (const std::exception& e) {
      *line = name + ": failed (" + e.what() + "), nothing changed";
      return false;
    }
    const bool replies = row.direction == kv::Direction::get || row.direction == kv::Direction::exchange;
    if (replies ? payload.size() != static_cast<std::size_t>(row.response) : false) {
      *line = name + ": reply of the wrong size, nothing changed";
      return false;
    }
    if (!replies) payload.clear();
    if (outcome.changed && !options_.statepath.empty()) {
      std::string error;
      if (!savestate(work, options_.statepath, &error)) {
        *line = name + ": the state cannot be saved (" + error + "), nothing changed";
        return false;
      }
    }
    if (outcome.changed) state_ = std::move(work);
  }

  reply->assign(ipc::kHeaderSize, '\0');
  unsigned char* r = reinterpret_cast<unsigned char*>(&(*reply)[0]);
  putle32(r + ipc::kMagicOffset, ipc::kMagic);
  putle32(r + ipc::kCommandOffset, static_cast<std::uint32_t>(row.code));
  putle32(r + ipc::kLengthOffset, static_cast<std::uint32_t>(payload.size()));
  putle32(r + ipc::kReservedOffset, 0);
  *reply += payload;
  *line = name + ": " + outcome.note;
  return true;
}

}  // namespace configd
