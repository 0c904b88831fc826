// configd as a child process of a test, and raw frames to it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/portlock.h"

namespace configdtest {

// A fresh directory under the system's temporary directory, removed with
// its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readfile(const std::string& path);
void writefile(const std::string& path, const std::string& content);

// s with every occurrence of from replaced by to (to is not searched again).
std::string replaceall(std::string s, const std::string& from, const std::string& to);

// A loopback TCP port that was free a moment ago, or -1.
int freeport();

class ConfigdProcess {
 public:
  ConfigdProcess() = default;
  ~ConfigdProcess();  // kills a daemon still running
  ConfigdProcess(const ConfigdProcess&) = delete;
  ConfigdProcess& operator=(const ConfigdProcess&) = delete;

  // Starts build/bin/configd with these arguments, standard error appended
  // to logpath, and waits until it serves.  False with a message (and the
  // log) when it ends instead, or is not serving within ten seconds.
  bool start(const std::vector<std::string>& args, const std::string& logpath, std::string* error);
  // Runs configd to its end (for start-up refusals): its exit status, or -1.
  static int runtoend(const std::vector<std::string>& args, const std::string& logpath);
  // SIGTERM and wait: the exit status, or -1 when it had to be killed.
  int stop();
  void kill();  // SIGKILL and reap
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The configd binary of this build.
std::string configdbinary();

// Connects to 127.0.0.1:port; -1 on failure.
int connectloopback(int port);
// One frame: a header (magic, command, length, reserved 0) and a payload.
std::string frame(std::uint32_t magic, std::uint32_t command, std::int32_t length, const std::string& payload);
// Sends bytes on a new connection and returns all that comes back until the
// daemon closes (at most timeoutms).  *closed tells whether it closed.
std::string rawexchange(int port, const std::string& bytes, int timeoutms, bool* closed);

inline constexpr std::uint32_t kMagic = 0x13572468;

}  // namespace configdtest
