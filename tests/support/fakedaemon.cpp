/*
 * Serves one loopback connection at a time on a background thread, recording each request and
 * playing back a prepared reply. serve() polls the listening socket together with a stop pipe and
 * passes each accepted connection to handle(), which reads the request, stores it with addframe(),
 * fetches a Reply from nextreply() and then waits for the client to close. The test's thread
 * shares the script, the frames and the idle counters with it under mutex_, and changed_ wakes the
 * waiting calls. start() must have succeeded before clients connect; stop() ends the thread. A
 * second class merely keeps the daemon port bound.
 */
#include "tests/support/fakedaemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

enum class ReadEnd { done, closed, timedout, stopped, failed };

const char* describe(ReadEnd e) {
  switch (e) {
    case ReadEnd::done: return "done";
    case ReadEnd::closed: return "the client closed the connection";
    case ReadEnd::timedout: return "the client sent nothing more for too long";
    case ReadEnd::stopped: return "the daemon was stopped";
    case ReadEnd::failed: return "a receive error";
  }
  return "?";
}

// Gives the timeout as poll expects it: -1 waits without limit when there is no deadline, and 0
// for a passed one still lets poll report data that is already there.
int remainingms(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd, or for the stop pipe.  Returns false when the
// daemon is stopped or the deadline passes (then *timedout is set).
bool waitfor(int fd, short events, int stopfd, std::optional<Clock::time_point> deadline, bool* timedout) {
  *timedout = false;
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {stopfd, POLLIN, 0}};
    int r = ::poll(p, 2, remainingms(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    // The stop pipe is looked at first, so a stop wins even when fd is ready too.
    if (p[1].revents) return false;
    if (r == 0) {
      *timedout = true;
      return false;
    }
    // This also covers a hangup or an error on fd; the caller's recv or send then finds out which.
    return true;
  }
}

// Reads up to want bytes, appending them to out.
ReadEnd readsome(int fd, std::size_t want, int stopfd, std::optional<Clock::time_point> deadline, std::string* out) {
  std::size_t got = 0;
  char buf[4096];
  // The deadline is a fixed point in time, so a client that trickles single bytes does not extend
  // it. Whatever arrived before an early end stays in out, and handle() reports its size.
  while (got < want) {
    bool timedout = false;
    if (!waitfor(fd, POLLIN, stopfd, deadline, &timedout)) return timedout ? ReadEnd::timedout : ReadEnd::stopped;
    std::size_t ask = want - got < sizeof buf ? want - got : sizeof buf;
    ssize_t n = ::recv(fd, buf, ask, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0 && errno == ECONNRESET) return ReadEnd::closed;
    if (n < 0) return ReadEnd::failed;
    if (n == 0) return ReadEnd::closed;
    out->append(buf, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  return ReadEnd::done;
}

// Has no deadline of its own: it ends when all is sent, the send fails or the daemon is stopped.
bool sendall(int fd, const char* data, std::size_t len, int stopfd) {
  while (len > 0) {
    bool timedout = false;
    if (!waitfor(fd, POLLOUT, stopfd, std::nullopt, &timedout)) return false;
    // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a SIGPIPE
    // that could end the test process.
    ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

// Appends the lowest byte first: 130 becomes the bytes 82 00 00 00 in hex.
void putword(std::string* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint32_t getword(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  // Goes from the highest byte down, shifting as it goes. The cast keeps a byte such as 0x82 from
  // being sign-extended to 0xffffff82 where char is signed. The caller ensures that four bytes
  // exist from at on.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

Reply Reply::record(std::string payload) {
  Reply r;
  r.payload = std::move(payload);
  return r;
}

Reply Reply::empty() { return Reply{}; }

Reply Reply::closeconnection() {
  Reply r;
  r.action = Action::close;
  return r;
}

Reply Reply::silent() {
  Reply r;
  r.action = Action::silence;
  return r;
}

std::string describeheader(const Frame& f) {
  std::string s = "command " + std::to_string(f.command) + ", length " + std::to_string(f.length);
  if (f.magic != kIpcMagic) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08x", f.magic);
    s += std::string(", magic ") + buf;
  }
  if (f.reserved != 0) s += ", reserved " + std::to_string(f.reserved);
  return s;
}

FakeDaemon::FakeDaemon(int port) : port_(port) {}

// The thread must be joined before the members go: destroying a joinable std::thread ends the
// process.
FakeDaemon::~FakeDaemon() { stop(); }

// handle() copies both values when it begins, so a change takes effect with the next connection.
void FakeDaemon::setlimits(std::size_t maxpayload, int requesttimeoutms) {
  std::lock_guard<std::mutex> g(mutex_);
  maxpayload_ = maxpayload;
  requesttimeoutms_ = requesttimeoutms;
}

bool FakeDaemon::start(std::string* error, int locktimeoutseconds) {
  if (running_) return true;
  // Only the fixed daemon port is shared between tests, so other ports skip the lock.
  if (port_ == kDaemonPort && !lock_.acquire(locktimeoutseconds, error)) return false;
  listenfd_ = listenloopback(port_, error);
  if (listenfd_ < 0) {
    lock_.release();
    return false;
  }
  if (::pipe2(stoppipe_, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    ::close(listenfd_);
    listenfd_ = -1;
    lock_.release();
    return false;
  }
  // The thread starts last, when both descriptors that serve() polls are valid.
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void FakeDaemon::stop() {
  if (!running_) return;
  char c = 1;
  // The byte is never read, so the pipe stays readable and every later poll in the thread sees the
  // stop as well, however deep in handle() it happens.
  while (::write(stoppipe_[1], &c, 1) < 0 && errno == EINTR) {
  }
  // Joining comes before the closes because the thread still uses these descriptors; the lock goes
  // last, once the port is no longer listened on.
  thread_.join();
  ::close(listenfd_);
  ::close(stoppipe_[0]);
  ::close(stoppipe_[1]);
  listenfd_ = stoppipe_[0] = stoppipe_[1] = -1;
  running_ = false;
  lock_.release();
}

void FakeDaemon::script(std::uint32_t command, Reply reply) {
  std::lock_guard<std::mutex> g(mutex_);
  script_[command].push_back(std::move(reply));
}

std::vector<Frame> FakeDaemon::frames() const {
  std::lock_guard<std::mutex> g(mutex_);
  return frames_;
}

bool FakeDaemon::waitframes(std::size_t n, int timeoutms) const {
  std::unique_lock<std::mutex> g(mutex_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutms), [&] { return frames_.size() >= n; });
}

bool FakeDaemon::settle(int timeoutms) const {
  std::unique_lock<std::mutex> g(mutex_);
  std::uint64_t seen = idlepolls_;
  // busy_ alone would miss a connection still queued for accept, so an idle poll counted since
  // entry is required too. The timeout therefore has to leave room for the 20 ms poll in serve().
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutms), [&] { return !busy_ && idlepolls_ > seen; });
}

Reply FakeDaemon::nextreply(std::uint32_t command) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = script_.find(command);
  if (it == script_.end() || it->second.empty()) return Reply::empty();
  Reply r = it->second.front();
  // The last reply stays in the queue: with A and B scripted, the requests get A, B, B and so on.
  if (it->second.size() > 1) it->second.pop_front();
  return r;
}

std::size_t FakeDaemon::addframe(Frame f) {
  std::lock_guard<std::mutex> g(mutex_);
  frames_.push_back(std::move(f));
  changed_.notify_all();
  // Frames are only ever appended, so the index stays valid for handle() to add trailing bytes
  // later.
  return frames_.size() - 1;
}

void FakeDaemon::serve() {
  for (;;) {
    pollfd p[2] = {{listenfd_, POLLIN, 0}, {stoppipe_[0], POLLIN, 0}};
    // The short timeout makes idlepolls_ advance while nothing connects, which settle() depends
    // on.
    int r = ::poll(p, 2, 20);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[1].revents) break;
    if (r == 0) {
      std::lock_guard<std::mutex> g(mutex_);
      ++idlepolls_;
      changed_.notify_all();
      continue;
    }
    int conn = ::accept4(listenfd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    {
      std::lock_guard<std::mutex> g(mutex_);
      busy_ = true;
    }
    handle(conn);
    ::close(conn);
    std::lock_guard<std::mutex> g(mutex_);
    busy_ = false;
    changed_.notify_all();
  }
}

void FakeDaemon::handle(int conn) {
  std::size_t maxpayload;
  int timeoutms;
  {
    std::lock_guard<std::mutex> g(mutex_);
    maxpayload = maxpayload_;
    timeoutms = requesttimeoutms_;
  }
  const int stopfd = stoppipe_[0];
  // One deadline covers header and payload: with 5000 ms, a header that takes 3 seconds leaves 2
  // for the payload.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutms);

  Frame f;
  std::string header;
  ReadEnd end = readsome(conn, kIpcHeaderSize, stopfd, deadline, &header);
  if (end != ReadEnd::done) {
    f.payload = header;
    f.problem = "only " + std::to_string(header.size()) + " of 16 header bytes arrived, then " + describe(end);
    addframe(std::move(f));
    return;
  }
  f.magic = getword(header, 0);
  f.command = getword(header, 4);
  f.length = static_cast<std::int32_t>(getword(header, 8));
  f.reserved = getword(header, 12);
  // A zero or negative length means no payload is read, and the frame still counts as complete.
  // Testing the sign first also keeps the cast to size_t below from making a negative length huge.
  if (f.length > 0) {
    if (static_cast<std::size_t>(f.length) > maxpayload) {
      f.problem = "the header announces " + std::to_string(f.length) + " payload bytes, more than the " +
                  std::to_string(maxpayload) + " this daemon reads";
      addframe(std::move(f));
      return;
    }
    end = readsome(conn, static_cast<std::size_t>(f.length), stopfd, deadline, &f.payload);
    if (end != ReadEnd::done) {
      f.problem = "only " + std::to_string(f.payload.size()) + " of " + std::to_string(f.length) +
                  " payload bytes arrived, then " + describe(end);
      addframe(std::move(f));
      return;
    }
  }
  f.complete = true;
  std::uint32_t command = f.command;
  // The frame is recorded before the reply goes out, so waitframes() can return while the
  // connection is still open.
  std::size_t index = addframe(std::move(f));

  Reply r = nextreply(command);
  std::optional<Clock::time_point> draindeadline;
  if (r.action == Reply::Action::close) return;
  if (r.action == Reply::Action::answer) {
    std::string out;
    putword(&out, r.magic);
    putword(&out, r.command.value_or(command));
    // The announced length ignores cut: a 5-byte payload cut to 2 still announces 5, and 18 bytes
    // go out in all.
    putword(&out, static_cast<std::uint32_t>(r.length.value_or(static_cast<std::int32_t>(r.payload.size()))));
    putword(&out, r.reserved);
    out += r.cut ? r.payload.substr(0, *r.cut) : r.payload;
    bool sent = true;
    if (r.fragment == 0) {
      sent = sendall(conn, out.data(), out.size(), stopfd);
    } else {
      // The pieces run across header and payload alike: 26 bytes with fragment 10 go out as 10, 10
      // and 6, with a pause before the second and third.
      for (std::size_t at = 0; sent && at < out.size(); at += r.fragment) {
        if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayms));
        std::size_t n = out.size() - at < r.fragment ? out.size() - at : r.fragment;
        sent = sendall(conn, out.data() + at, n, stopfd);
      }
    }
    if (!sent || r.cut) return;
    // The client gets a fresh time limit to close, counted from the end of the reply rather than
    // from the request.
    draindeadline = Clock::now() + std::chrono::milliseconds(timeoutms);
  }
  // Wait for the client to close; whatever it still sends is trailing.
  // Silence waits without a deadline, until the client or stop() ends it.
  std::string trailing;
  end = readsome(conn, maxpayload, stopfd, draindeadline, &trailing);
  std::lock_guard<std::mutex> g(mutex_);
  frames_[index].trailing = std::move(trailing);
  if (end == ReadEnd::timedout)
    frames_[index].problem = "the client kept the connection open for more than " + std::to_string(timeoutms) +
                             " ms after the reply";
}

// This body runs before lock_ is destroyed, so the port is unbound first.
NoDaemon::~NoDaemon() {
  if (fd_ >= 0) ::close(fd_);
}

bool NoDaemon::start(std::string* error, int locktimeoutseconds) {
  if (!lock_.acquire(locktimeoutseconds, error)) return false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // Without this option, connections of an earlier test lingering in TIME_WAIT could make the bind
  // fail.
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(kDaemonPort));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    *error = "port 127.0.0.1:" + std::to_string(kDaemonPort) +
             " is taken (is a configuration daemon running?): " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

}  // namespace testsupport
