/*
 * Runs configd as a child process and talks to it over loopback TCP. Starting means spawning the
 * binary with its standard error appended to a log file, then polling that log until the serving
 * line shows up or the child ends. Every wait for the child has a time limit, so a hung daemon
 * fails a test instead of blocking it. The process object holds the child's pid, or -1 when there
 * is none, and its destructor kills what still runs. The frame and exchange helpers need no
 * process object, just a port.
 */
#include "tests/configd/configdprocess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace configdtest {

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args, const std::string& logpath) {
  std::vector<std::string> all = {configdbinary()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of all, so all must not change from here until the spawn
  // is done.
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Appending keeps the output of earlier runs in the same log, which start() relies on when it
  // skips the old part by its size.
  posix_spawn_file_actions_addopen(&actions, 2, logpath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  // With no spawn attributes the child inherits resource limits and ignored signals, which the
  // full-disk test depends on.
  const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// waitpid with a time limit; the exit status, -2 on time-out, -1 for a signal.
int reap(pid_t pid, int timeoutms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutms);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (Clock::now() > end) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the X's in place. If it fails, path_ stays empty and the destructor removes
  // nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "configd-test-XXXXXX").string();
  if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string replaceall(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text: "a" to "aa" in "aba" gives "aaba", goes on at 2,
  // finds the last "a" at 3 and ends with "aabaa". An empty from would match at every position, so
  // it must not be passed.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Binds to port 0 so that the kernel picks a port, then reads the choice back. The port is
// released before returning, so another process can take it before the caller does.
int freeport() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sa;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) == 0)
    port = ntohs(sa.sin_port);
  close(fd);
  return port;
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writefile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string configdbinary() { return CONFIGD_BINARY; }

ConfigdProcess::~ConfigdProcess() { kill(); }

bool ConfigdProcess::start(const std::vector<std::string>& args, const std::string& logpath, std::string* error) {
  // Only text after this offset counts, or the serving line of an earlier run would pass for this
  // one.
  const std::size_t before = readfile(logpath).size();
  pid_ = spawn(args, logpath);
  if (pid_ < 0) {
    *error = "cannot start " + configdbinary();
    return false;
  }
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    const std::string log = readfile(logpath);
    if (log.find("configd: serving", before) != std::string::npos) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so its pid may be reused and must not be signalled
      // later.
      pid_ = -1;
      *error = "configd ended at start:\n" + log.substr(before);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *error = "configd is not serving after 10 s:\n" + readfile(logpath).substr(before);
  kill();
  return false;
}

// Keeps the pid local, so a daemon held by an object is untouched. A failed spawn, a death by
// signal and a time-out all give -1.
int ConfigdProcess::runtoend(const std::vector<std::string>& args, const std::string& logpath) {
  const pid_t pid = spawn(args, logpath);
  if (pid < 0) return -1;
  const int status = reap(pid, 10000);
  if (status == -2) {
    ::kill(pid, SIGKILL);
    // The second reap collects the killed child, which would otherwise stay a zombie.
    reap(pid, 10000);
    return -1;
  }
  return status;
}

int ConfigdProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = reap(pid_, 10000);
  if (status == -2) {
    ::kill(pid_, SIGKILL);
    reap(pid_, 10000);
    status = -1;
  }
  pid_ = -1;
  return status;
}

void ConfigdProcess::kill() {
  // Makes a repeated call harmless, such as the destructor's after stop(). It also keeps -1 from
  // ::kill, which would signal every process it may.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  reap(pid_, 10000);
  pid_ = -1;
}

int connectloopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string frame(std::uint32_t magic, std::uint32_t command, std::int32_t length, const std::string& payload) {
  std::string f;
  // Four words, low byte first, make a 16-byte header: 0x13572468 goes out as 68 24 57 13. The
  // length is sent as given and not checked against the payload, so a test can send a mismatch.
  for (std::uint32_t v : {magic, command, static_cast<std::uint32_t>(length), 0u})
    for (int i = 0; i < 4; ++i) f += static_cast<char>(v >> (8 * i));
  return f + payload;
}

std::string rawexchange(int port, const std::string& bytes, int timeoutms, bool* closed) {
  *closed = false;
  const int fd = connectloopback(port);
  if (fd < 0) return "";
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, a daemon killed during the exchange could end the test itself by
    // SIGPIPE.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string got;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutms);
  for (;;) {
    // The time left is worked out anew for each read, so a slow trickle of data cannot stretch the
    // total limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A reset counts as closed just like an orderly end. A time-out leaves *closed false.
    if (n <= 0) {
      *closed = true;
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return got;
}

}  // namespace configdtest
