// A scripted stand-in for the configuration daemon, for tests.
//
// It listens on 127.0.0.1:7654 (under the PortLock, so one test at a time)
// and serves connections one after another on a background thread, as the
// CGI makes its exchanges one after another.  For each connection it reads
// the 16-byte request header and the payload that the header announces,
// records what it read as a Frame, and answers with the next scripted Reply
// for that command.  Every answer that leaves the connection open is
// followed by reading until the client closes, so bytes sent beyond the
// announced payload show up as Frame::trailing.
//
// Header layout, both directions: magic, command, length (signed), reserved;
// four little-endian 32-bit words.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/portlock.h"

namespace testsupport {

inline constexpr std::uint32_t kIpcMagic = 0x13572468;
inline constexpr std::size_t kIpcHeaderSize = 16;

struct Reply {
  enum class Action {
    answer,   // send the header and the payload as set below
    close,    // close the connection without sending anything
    silence,  // send nothing and keep the connection open until the client closes
  };
  Action action = Action::answer;
  std::string payload;
  std::uint32_t magic = kIpcMagic;
  std::optional<std::uint32_t> command;  // unset: the request's command
  std::optional<std::int32_t> length;    // unset: the payload's size
  std::uint32_t reserved = 0;
  // Set: send only this many payload bytes, then close ("short" reply).
  std::optional<std::size_t> cut;
  // Above 0: write header and payload in pieces of this many bytes, with
  // delayms between them, so that the client sees many short reads.
  std::size_t fragment = 0;
  int delayms = 2;

  static Reply record(std::string payload);
  static Reply empty();  // a header with length 0
  static Reply closeconnection();
  static Reply silent();
};

// One request as the daemon saw it.
struct Frame {
  std::uint32_t magic = 0;
  std::uint32_t command = 0;
  std::int32_t length = 0;
  std::uint32_t reserved = 0;
  std::string payload;    // the bytes read after the header
  bool complete = false;  // header and announced payload arrived in full
  std::string problem;    // why not complete, or what went wrong after the reply
  std::string trailing;   // bytes the client sent after the announced payload
};

std::string describeheader(const Frame& f);  // "command 130, length 0" plus any odd header word

class FakeDaemon {
 public:
  explicit FakeDaemon(int port = kDaemonPort);
  ~FakeDaemon();
  FakeDaemon(const FakeDaemon&) = delete;
  FakeDaemon& operator=(const FakeDaemon&) = delete;

  // Takes the port lock (waiting at most locktimeoutseconds), listens and
  // starts serving.  Returns false with a message when the lock or the port
  // cannot be had; it never waits longer than that.
  bool start(std::string* error, int locktimeoutseconds = 120);
  void stop();

  // Appends a reply to the queue of a command.  Replies are used in order;
  // the last one left is repeated for further requests of that command.
  // Commands without a queue get a header with length 0.
  void script(std::uint32_t command, Reply reply);

  std::vector<Frame> frames() const;

  // Waits until at least n frames have been recorded.
  bool waitframes(std::size_t n, int timeoutms) const;
  // Waits until every connection that has been made has been served and
  // closed and none is waiting to be accepted: after the client process has
  // exited, frames() is then complete.
  bool settle(int timeoutms) const;

  // Limits, for the tests of this class.
  void setlimits(std::size_t maxpayload, int requesttimeoutms);

 private:
  void serve();
  void handle(int conn);
  Reply nextreply(std::uint32_t command);
  std::size_t addframe(Frame f);  // returns its index

  int port_;
  PortLock lock_;
  int listenfd_ = -1;
  int stoppipe_[2] = {-1, -1};
  std::thread thread_;
  std::size_t maxpayload_ = 1 << 20;
  int requesttimeoutms_ = 5000;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::uint32_t, std::deque<Reply>> script_;
  std::vector<Frame> frames_;
  bool busy_ = false;            // a connection is being served
  std::uint64_t idlepolls_ = 0;  // waits for a connection that found none
  bool running_ = false;
};

// Holds the daemon port with nothing listening on it, for tests of a
// missing daemon: the port lock is taken and the port bound without
// listen(), so every connection attempt is refused.
class NoDaemon {
 public:
  NoDaemon() = default;
  ~NoDaemon();
  NoDaemon(const NoDaemon&) = delete;
  NoDaemon& operator=(const NoDaemon&) = delete;
  bool start(std::string* error, int locktimeoutseconds = 120);

 private:
  PortLock lock_;
  int fd_ = -1;
};

}  // namespace testsupport
