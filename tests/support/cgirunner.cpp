/*
 * Forks and executes one program, feeds it input through a pipe and collects its two output
 * streams until both end or a deadline passes. Of the four pipes, three become the child's
 * descriptors 0 to 2 and the fourth carries an errno back when exec fails. runcgi() builds all
 * strings and pointer arrays before the fork, learns from the fourth pipe whether exec worked,
 * then moves bytes in one poll loop, so a full pipe in one direction does not stall the others.
 * Last it reaps the child, after a kill where needed.
 */
#include "tests/support/cgirunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

// More output than any response; a runaway program is cut off here.
constexpr std::size_t kOutputLimit = 16u << 20;

// The -1 left behind marks an end as closed: a second call does nothing, and runcgi()'s poll loop
// tests for it.
void closefd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    closefd(&fd[0]);
    closefd(&fd[1]);
  }
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execchild(const char* path, char* const argv[], char* const envp[], int in, int out, int err,
                            int status) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);  // an ignored SIGPIPE would survive exec
  // The signal mask survives exec too, so signals blocked in the calling thread would stay blocked
  // in the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    int e = errno;
    (void)!::write(status, &e, sizeof e);
    ::_exit(127);
  }
  // Every other descriptor is close-on-exec or closed here, so the program
  // cannot hold the test's sockets open.
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
  {
    // The status pipe is spared because a failed execve still has to report through it.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != status) ::close(fd);
  }
  ::execve(path, argv, envp);
  int e = errno;
  (void)!::write(status, &e, sizeof e);
  ::_exit(127);
}

}  // namespace

// A run killed at the deadline normally has termsignal 9 as well, so timedout is tested before the
// signal.
std::string CgiResult::describeend() const {
  if (!started) return "not started: " + error;
  if (timedout) return "no end within the time limit: killed";
  if (termsignal) return "ended by signal " + std::to_string(termsignal) + " (" + strsignal(termsignal) + ")";
  return "exit status " + std::to_string(exitstatus);
}

CgiResult runcgi(const std::string& program, const Environment& env, const std::string& input, int timeoutms) {
  CgiResult result;
  // Writing to a program that stopped reading must come back as EPIPE.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> envtext;
  for (const auto& [name, value] : env) envtext.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once envtext is full: a later push_back could move the strings and
  // leave them dangling.
  for (auto& e : envtext) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  Pipe in, out, err, status;
  if (!in.open() || !out.open() || !err.open() || !status.open()) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) execchild(path.c_str(), argv, envp.data(), in.fd[0], out.fd[1], err.fd[1], status.fd[1]);

  // The parent must drop its copies of the child's ends. With its own write ends open, the reads
  // on status, out and err would never see end of file.
  closefd(&in.fd[0]);
  closefd(&out.fd[1]);
  closefd(&err.fd[1]);
  closefd(&status.fd[1]);

  // The status pipe closes at exec; an errno on it means exec failed.
  int execerrno = 0;
  ssize_t n;
  // Blocks until the child has either executed the program (0 bytes read) or sent its errno.
  while ((n = ::read(status.fd[0], &execerrno, sizeof execerrno)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof execerrno)) {
    ::waitpid(pid, nullptr, 0);
    result.error = "cannot execute " + program + ": " + std::strerror(execerrno);
    return result;
  }
  result.started = true;

  ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) closefd(&in.fd[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd p[3];
    nfds_t count = 0;
    // A slot is the stream's index in p for this round, or -1 when it is closed. With stdout
    // closed, stderr gets slot 0 and the input slot 1.
    int outslot = -1, errslot = -1, inslot = -1;
    if (out.fd[0] >= 0) outslot = static_cast<int>(count), p[count++] = {out.fd[0], POLLIN, 0};
    if (err.fd[0] >= 0) errslot = static_cast<int>(count), p[count++] = {err.fd[0], POLLIN, 0};
    if (in.fd[1] >= 0) inslot = static_cast<int>(count), p[count++] = {in.fd[1], POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedout = true;
      break;
    }
    int r = ::poll(p, count, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      result.error = std::string("poll: ") + std::strerror(errno);
      break;
    }
    // Any event counts, not just POLLOUT: when the reader is gone, poll reports an error and the
    // write then fails with EPIPE, which closes the pipe.
    if (inslot >= 0 && p[inslot].revents) {
      ssize_t w = ::write(in.fd[1], input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      // A program that closed its input before reading it all is the
      // program's business: the rest is simply not delivered.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) closefd(&in.fd[1]);
    }
    struct Sink {
      int slot;
      int* fd;
      std::string* text;
    } sinks[] = {{outslot, &out.fd[0], &result.out}, {errslot, &err.fd[0], &result.err}};
    for (Sink& s : sinks) {
      if (s.slot < 0 || !p[s.slot].revents) continue;
      char buf[65536];
      ssize_t got = ::read(*s.fd, buf, sizeof buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        closefd(s.fd);
        continue;
      }
      s.text->append(buf, static_cast<std::size_t>(got));
      // Checked after the append, so the text can pass the limit by up to one buffer, 65536 bytes.
      if (s.text->size() > kOutputLimit) {
        result.error = "more than " + std::to_string(kOutputLimit) + " bytes of output";
        result.timedout = true;
      }
    }
    if (result.timedout) break;
  }
  // A program still reading its input now gets end of file instead of waiting for more.
  closefd(&in.fd[1]);

  int wstatus = 0;
  if (result.timedout || !result.error.empty()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wstatus, 0);
  } else {
    // Output closed: the program is ending; wait for it, within the limit.
    for (;;) {
      // waitpid has no timeout, so it is polled every millisecond against the same deadline as the
      // output loop.
      pid_t w = ::waitpid(pid, &wstatus, WNOHANG);
      if (w == pid) break;
      if (w < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timedout = true;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wstatus, 0);
        break;
      }
      ::usleep(1000);
    }
  }
  if (WIFEXITED(wstatus)) result.exitstatus = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.termsignal = WTERMSIG(wstatus);
  return result;
}

}  // namespace testsupport
