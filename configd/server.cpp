#include "configd/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "configd/peer.h"
#include "configd/recordjson.h"
#include "ipc/catalogue.h"
#include "ipc/transport.h"

namespace configd {

namespace {

constexpr std::size_t kDrainLimit = 64 * 1024;

// The stack of a connection's thread.  A connection needs a few kilobytes
// of it (the state it works on lives on the heap); the sanitizers' builds
// need several times more.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kThreadStack = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kThreadStack = 1024 * 1024;
#else
constexpr std::size_t kThreadStack = 256 * 1024;
#endif
#else
constexpr std::size_t kThreadStack = 256 * 1024;
#endif

// Keys of the rate-limited log lines that are not a uid.
constexpr long kUnknownPeer = -1;
constexpr long kNoThread = -2;
constexpr long kNoDescriptor = -3;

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

// The reply's header and payload.
std::string replyframe(const kv::Command& row, const std::string& payload) {
  std::string reply(ipc::kHeaderSize, '\0');
  unsigned char* r = reinterpret_cast<unsigned char*>(&reply[0]);
  putle32(r + ipc::kMagicOffset, ipc::kMagic);
  putle32(r + ipc::kCommandOffset, static_cast<std::uint32_t>(row.code));
  putle32(r + ipc::kLengthOffset, static_cast<std::uint32_t>(payload.size()));
  putle32(r + ipc::kReservedOffset, 0);
  return reply + payload;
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

Server::Server(State initial, ServerOptions options) : state_(std::move(initial)), options_(std::move(options)) {
  handed_.reserve(kSpareThreads);
}

Server::~Server() {
  if (listenfd_ >= 0) close(listenfd_);
}

namespace {
bool tosyslog = false;
}  // namespace

void Server::usesyslog() {
  openlog("configd", LOG_PID, LOG_DAEMON);
  tosyslog = true;
}

void Server::log(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (tosyslog) {
    syslog(LOG_INFO, "%s", line.c_str());
    return;
  }
  std::fputs("configd: ", stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool Server::allowed(unsigned uid) const {
  if (uid == 0 || uid == static_cast<unsigned>(getuid())) return true;
  for (unsigned u : options_.allowuids)
    if (u == uid) return true;
  return false;
}

State Server::snapshot() {
  std::lock_guard<std::mutex> lock(statemutex_);
  return state_;
}

// Called by the accepting thread only.
void Server::ratedlog(long key, const std::string& line) {
  const std::int64_t second = monotonicms() / 1000;
  Quiet& q = quiet_[key];
  if (q.second == second) {
    ++q.leftout;
    return;
  }
  log(q.leftout > 0 ? line + " (and " + std::to_string(q.leftout) + " more since the last such line)" : line);
  q.second = second;
  q.leftout = 0;
}

// The peer check, before a byte is read.
bool Server::admit(int fd) {
  unsigned uid = 0;
  std::string why;
  if (!peeruid(fd, &uid, &why)) {
    ratedlog(kUnknownPeer, "refused a connection: its owner cannot be told (" + why + ")");
    return false;
  }
  if (!allowed(uid)) {
    ratedlog(static_cast<long>(uid),
             "refused a connection from uid " + std::to_string(uid) + ": not an allowed user (see --allow-uid)");
    return false;
  }
  return true;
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
  if (bind(listenfd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listenfd_, kListenBacklog) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

void Server::run(int stopfd, int limit) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, kThreadStack);
  for (;;) {
    {
      // At the limit, further clients wait in the backlog.
      std::unique_lock<std::mutex> lock(countmutex_);
      countchanged_.wait_for(lock, std::chrono::milliseconds(100), [&] { return active_ < limit; });
      if (active_ >= limit) {
        pollfd stop{stopfd, POLLIN, 0};
        lock.unlock();
        if (poll(&stop, 1, 0) > 0) break;
        continue;
      }
    }
    pollfd p[2] = {{listenfd_, POLLIN, 0}, {stopfd, POLLIN, 0}};
    const int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
    if ((p[0].revents & POLLIN) == 0) continue;
    const int fd = accept4(listenfd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The connection stays in the backlog; try again shortly.
        ratedlog(kNoDescriptor, std::string("cannot accept a connection now: ") + std::strerror(errno));
        pollfd stop{stopfd, POLLIN, 0};
        if (poll(&stop, 1, 10) > 0) break;
      }
      continue;  // otherwise the client gave up already
    }
    if (!admit(fd)) {
      close(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(countmutex_);
      ++active_;
    }
    if (handover(fd)) continue;
    auto* job = new (std::nothrow) std::pair<Server*, int>(this, fd);
    pthread_t t;
    {
      std::lock_guard<std::mutex> lock(sparemutex_);
      ++threads_;
    }
    const int e = job == nullptr ? ENOMEM : pthread_create(&t, &attr, &Server::thread, job);
    if (e != 0) {
      delete job;
      close(fd);
      ratedlog(kNoThread, std::string("dropped a connection: no thread for it (") + std::strerror(e) + ")");
      {
        std::lock_guard<std::mutex> lock(sparemutex_);
        --threads_;
      }
      std::lock_guard<std::mutex> lock(countmutex_);
      --active_;
    }
  }
  pthread_attr_destroy(&attr);
  close(listenfd_);
  listenfd_ = -1;
  {
    std::unique_lock<std::mutex> lock(countmutex_);
    countchanged_.wait(lock, [this] { return active_ == 0; });
  }
  // The waiting threads end now; none may outlive the server.
  std::unique_lock<std::mutex> lock(sparemutex_);
  stopping_ = true;
  sparechanged_.notify_all();
  sparechanged_.wait(lock, [this] { return threads_ == 0; });
}

// Gives an accepted connection to a thread that waits for one.  false when
// none waits (the caller starts a thread for it).
bool Server::handover(int fd) {
  std::lock_guard<std::mutex> lock(sparemutex_);
  if (spare_ <= static_cast<int>(handed_.size())) return false;
  handed_.push_back(fd);
  sparechanged_.notify_one();
  return true;
}

void* Server::thread(void* job) {
  const std::pair<Server*, int> j = *static_cast<std::pair<Server*, int>*>(job);
  delete static_cast<std::pair<Server*, int>*>(job);
  j.first->work(j.second);
  return nullptr;
}

// A connection's thread: serves it, then waits up to kSpareWaitMs for
// another (unless kSpareThreads wait already), and ends when none comes.
void Server::work(int fd) {
  std::unique_lock<std::mutex> lock(sparemutex_, std::defer_lock);
  for (;;) {
    serve(fd);
    lock.lock();
    if (stopping_ || spare_ >= kSpareThreads) break;
    ++spare_;
    sparechanged_.wait_for(lock, std::chrono::milliseconds(kSpareWaitMs),
                           [this] { return !handed_.empty() || stopping_; });
    --spare_;
    // A connection handed over is served even when the server stops: it
    // counts as in progress.
    if (handed_.empty()) break;
    fd = handed_.back();
    handed_.pop_back();
    lock.unlock();
  }
  // The last touch of the server: run() may return once threads_ is 0.
  --threads_;
  sparechanged_.notify_all();
}

void Server::serve(int fd) {
  bool replied = false;
  try {
    std::string line;
    replied = exchange(fd, &line);
    if (replied) drain(fd, monotonicms() + options_.timeoutms);
    close(fd);
    fd = -1;
    if (!options_.quiet || !replied) log(line);
  } catch (const std::exception& e) {
    if (fd >= 0) close(fd);
    log(std::string("a connection failed (") + e.what() + "), closed without a reply");
  } catch (...) {
    if (fd >= 0) close(fd);
    log("a connection failed, closed without a reply");
  }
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
  const kv::Command* row = code == static_cast<std::uint32_t>(kQueueEvent.code) ? &kQueueEvent
                           : code <= 0xffff ? kv::findcommand(static_cast<int>(code))
                                            : nullptr;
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
  try {
    return answerorthrow(row, std::move(payload), reply, line);
  } catch (const std::exception& e) {
    *line = shortname(row) + ": failed (" + e.what() + "), nothing changed; closed without a reply";
  } catch (...) {
    *line = shortname(row) + ": failed, nothing changed; closed without a reply";
  }
  reply->clear();
  return false;
}

bool Server::queueevent(const std::string& payload, std::string* reply, std::string* line) {
  ONVIF_EVENT_MESSAGES_S m{};
  std::memcpy(&m, payload.data(), std::min(sizeof m, payload.size()));
  m.Topic[sizeof m.Topic - 1] = 0;
  if (m.Topic[0] == 0) {
    *line = "event: no topic; closed without a reply";
    return false;
  }
  // Raised now: the time it was queued, by configd's clock.
  const time_t t = static_cast<time_t>(wallclockms() / 1000);
  tm u{};
  gmtime_r(&t, &u);
  std::snprintf(m.UtcTime, sizeof m.UtcTime, "%04d-%02d-%02dT%02d:%02d:%02dZ", u.tm_year + 1900, u.tm_mon + 1,
                u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec);
  std::size_t waiting = 0;
  {
    std::lock_guard<std::mutex> lock(statemutex_);
    if (events_.size() >= kMaxQueuedEvents) {
      *line = "event: " + std::to_string(kMaxQueuedEvents) + " events wait already; closed without a reply";
      return false;
    }
    events_.push_back(m);
    waiting = events_.size();
  }
  *reply = replyframe(kQueueEvent, "");
  *line = std::string("event: queued ") + printable(m.Topic) + " (" + std::to_string(waiting) + " waiting)";
  return true;
}

bool Server::answerorthrow(const kv::Command& row, std::string payload, std::string* reply, std::string* line) {
  if (&row == &kQueueEvent) return queueevent(payload, reply, line);
  const std::string name = shortname(row);
  Outcome outcome;
  {
    std::lock_guard<std::mutex> lock(statemutex_);
    // A get command only reads the state (commands.h); every other command
    // works on a copy, which replaces the state once it is saved.
    const bool get = row.direction == kv::Direction::get;
    std::unique_ptr<State> copy = get ? nullptr : std::make_unique<State>(state_);
    State* work = get ? &state_ : copy.get();
    Context context;
    context.nowms = wallclockms();
    context.advertise = options_.advertise;
    // PullMessages hands out the oldest queued event.
    ONVIF_EVENT_MESSAGES_S event{};
    if (row.code == kv::PullMessages.code && !events_.empty()) {
      event = events_.front();
      events_.pop_front();
      context.event = &event;
    }
    try {
      outcome = execute(*work, row, payload, context);
      if (get && outcome.changed) throw std::logic_error("a get command changed the state");
    } catch (const std::exception& e) {
      *line = name + ": failed (" + e.what() + "), nothing changed; closed without a reply";
      return false;
    }
    if (outcome.refused) {
      *line = name + ": " + outcome.note + "; closed without a reply";
      return false;
    }
    const bool replies = row.direction == kv::Direction::get || row.direction == kv::Direction::exchange;
    if (replies ? payload.size() != static_cast<std::size_t>(row.response) : false) {
      *line = name + ": reply of the wrong size, nothing changed; closed without a reply";
      return false;
    }
    if (!replies) payload.clear();
    if (outcome.changed && !options_.statepath.empty()) {
      std::string error;
      if (!savestate(*work, options_.statepath, &error)) {
        *line = name + ": the state cannot be saved (" + error + "), nothing changed; closed without a reply";
        return false;
      }
    }
    if (outcome.changed && !get) state_ = std::move(*copy);
  }

  *reply = replyframe(row, payload);
  *line = name + ": " + outcome.note;
  return true;
}

}  // namespace configd
