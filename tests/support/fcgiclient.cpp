/*
 * Builds FastCGI request bytes, runs a responder program as a child process on a Unix socket in a
 * fresh temporary directory, and decodes what it sends back. start has to succeed before exchange
 * or request can reach a program; stop, which start and the destructor also call, kills the child
 * and deletes the directory. These methods share pid_, above 0 while there is a child to stop, and
 * dir_, non-empty while there is a directory to delete.
 */
#include "tests/support/fcgiclient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace testsupport {

namespace {

// Lengths below 128 take one byte, larger ones four bytes, high byte first, with the top bit set
// as the mark: 300 becomes 80 00 01 2c.
void putlength(std::string* out, std::size_t n) {
  if (n < 128) {
    out->push_back(static_cast<char>(n));
  } else {
    out->push_back(static_cast<char>(0x80 | (n >> 24)));
    out->push_back(static_cast<char>(n >> 16));
    out->push_back(static_cast<char>(n >> 8));
    out->push_back(static_cast<char>(n));
  }
}

// A stream: its bytes in records of at most 65535, then the empty record.
std::string stream(unsigned type, unsigned id, const std::string& bytes) {
  std::string out;
  // Empty bytes skip the loop and leave just the closing record; 70000 bytes give records of
  // 65535, 4465 and 0.
  for (std::size_t at = 0; at < bytes.size(); at += 65535) out += fcgirecord(type, id, bytes.substr(at, 65535));
  return out + fcgirecord(type, id, "");
}

// Goes through unsigned char so that a byte of 0x80 or more does not turn negative and spoil the
// shifts in fcgidecode.
unsigned byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

std::string fcgirecord(unsigned type, unsigned id, const std::string& content, unsigned padding) {
  // The header has two bytes for the content length and one for the padding, so content may be at
  // most 65535 bytes and padding at most 255.
  std::string r;
  r.push_back(1);
  r.push_back(static_cast<char>(type));
  r.push_back(static_cast<char>(id >> 8));
  r.push_back(static_cast<char>(id));
  r.push_back(static_cast<char>(content.size() >> 8));
  r.push_back(static_cast<char>(content.size()));
  r.push_back(static_cast<char>(padding));
  r.push_back(0);
  return r + content + std::string(padding, '\x5a');
}

std::string fcgiencode(unsigned id, const Environment& params, const std::string& input, bool keepconn) {
  // The explicit length 2 keeps the leading zero byte, at which a plain C string would end. With
  // keepconn false the flag byte asks the responder to close the connection, which lets exchange
  // return before its timeout.
  std::string begin("\0\1", 2);
  begin.push_back(keepconn ? 1 : 0);
  begin.append(5, '\0');
  std::string pairs;
  for (const auto& [name, value] : params) {
    putlength(&pairs, name.size());
    putlength(&pairs, value.size());
    pairs += name + value;
  }
  return fcgirecord(1, id, begin) + stream(4, id, pairs) + stream(5, id, input);
}

std::size_t fcgidecode(const std::string& bytes, unsigned id, FcgiResult* result) {
  std::size_t at = 0;
  // at moves on by total once that many bytes are known to be there, so it stays within
  // bytes.size() and this subtraction cannot wrap.
  while (bytes.size() - at >= 8) {
    if (byte(bytes, at) != 1) {
      result->error = "a record of version " + std::to_string(byte(bytes, at));
      return 0;
    }
    unsigned type = byte(bytes, at + 1);
    unsigned rid = byte(bytes, at + 2) << 8 | byte(bytes, at + 3);
    std::size_t length = byte(bytes, at + 4) << 8 | byte(bytes, at + 5);
    std::size_t total = 8 + length + byte(bytes, at + 6);
    if (bytes.size() - at < total) break;
    std::string content = bytes.substr(at + 8, length);
    at += total;
    if (rid != id) continue;
    if (type == 6) result->out += content;
    if (type == 7) result->err += content;
    if (type == 3 && length == 8) {
      result->ended = true;
      result->appstatus = static_cast<int>(byte(content, 0) << 24 | byte(content, 1) << 16 | byte(content, 2) << 8 |
                                           byte(content, 3));
      result->protocolstatus = static_cast<int>(byte(content, 4));
      return at;
    }
  }
  if (result->error.empty()) result->error = "no FCGI_END_REQUEST for request " + std::to_string(id);
  return 0;
}

FcgiResponder::~FcgiResponder() { stop(); }

bool FcgiResponder::start(const std::string& program, const Environment& env, std::string* error) {
  // Makes the object reusable: an earlier child and directory go first. After a failure below,
  // dir_ stays set and the next stop removes it.
  stop();
  char tmpl[] = "/tmp/onvif-fcgi.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    *error = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  dir_ = tmpl;
  socket_ = dir_ + "/responder.socket";
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    *error = std::string("listening socket: ") + std::strerror(errno);
    if (listener >= 0) ::close(listener);
    return false;
  }
  // envtext is complete before pointers into it are taken, because a growing vector may move its
  // strings.
  std::vector<std::string> envtext;
  for (const auto& [name, value] : env) envtext.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envtext) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  std::string log = dir_ + "/output";
  // The socket already listens here, so a connection made right after start waits in the queue
  // until the program accepts it. A program that cannot be executed does not make start fail; the
  // child exits with 127.
  pid_ = ::fork();
  if (pid_ == 0) {
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // An ignored SIGPIPE would be inherited through execve.
    signal(SIGPIPE, SIG_DFL);
    // dup2 clears close-on-exec on the copy, so descriptor 0 survives execve.
    if (::dup2(listener, 0) < 0 || out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execve(path.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(listener);
  if (pid_ < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  return true;
}

std::string FcgiResponder::exchange(const std::string& bytes, int timeoutms, std::size_t chunk) const {
  std::string reply;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return reply;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
  std::size_t sent = 0;
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // POLLOUT is asked for while bytes are left to send; after that a writable socket would wake
    // poll at once and spin the loop.
    pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if ((p.revents & POLLOUT) && sent < bytes.size()) {
      std::size_t n = bytes.size() - sent;
      if (chunk > 0 && n > chunk) n = chunk;
      ssize_t w = ::send(fd, bytes.data() + sent, n, MSG_NOSIGNAL);
      if (w > 0) sent += static_cast<std::size_t>(w);
      // A failed send counts as finished, so that whatever the responder has already answered is
      // still read.
      if (w < 0 && errno != EAGAIN && errno != EINTR) sent = bytes.size();
      if (chunk > 0) ::usleep(200);
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) break;
      reply.append(buf, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return reply;
}

FcgiResult FcgiResponder::request(const Environment& params, const std::string& input, int timeoutms) const {
  FcgiResult result;
  std::string reply = exchange(fcgiencode(1, params, input), timeoutms);
  fcgidecode(reply, 1, &result);
  return result;
}

bool FcgiResponder::alive() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

// Exit status 3 is stored as 3, death by SIGKILL as -9. pid_ is then reset, so stop does not
// signal a reaped process and a second call returns false.
bool FcgiResponder::waitend(int timeoutms, int* status) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
  while (pid_ > 0) {
    int w = 0;
    pid_t r = ::waitpid(pid_, &w, WNOHANG);
    if (r == pid_) {
      *status = WIFEXITED(w) ? WEXITSTATUS(w) : -WTERMSIG(w);
      pid_ = -1;
      return true;
    }
    // Tested after waitpid, so a timeout of 0 still looks once.
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(2000);
  }
  return false;
}

void FcgiResponder::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // rmdir needs an empty directory, hence the two unlinks first. The output file goes with it, so
  // call errors() before stop.
  if (!dir_.empty()) {
    ::unlink(socket_.c_str());
    ::unlink((dir_ + "/output").c_str());
    ::rmdir(dir_.c_str());
    dir_.clear();
  }
}

std::string FcgiResponder::errors() const {
  std::ifstream in(dir_ + "/output", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
