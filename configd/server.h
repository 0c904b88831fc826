// configd's network side: one exchange per connection on a loopback TCP
// port, many connections at once, each on its own thread (with a small
// stack, so that a thousand and more fit).  A thread that has served its
// connection waits a while for the next one before it ends, so that a
// steady stream of short connections is served without a thread start for
// each.
//
// A connection is served in four steps: check who is on the other end
// (before a byte is read: only the allowed uids are served, see peer.h),
// read the 16-byte header and the payload it announces (within the frame
// time-out), run the command on the state under one lock and save the
// state file if the command changed it, then send the reply header and
// payload.  A frame that is not right (wrong magic, unknown command, a
// length that is not the command's request size, cut short or too slow), a
// change that is not carried out (commands.h), a save that fails and any
// other error close the connection without a reply, and the state is not
// touched.  Nothing a client sends is trusted beyond the catalogue's sizes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "configd/commands.h"
#include "configd/state.h"

namespace configd {

struct ServerOptions {
  std::string statepath;  // empty: the state lives in memory only
  std::string advertise;  // host[:port] for a factory reset
  int timeoutms = 2000;   // a frame must arrive within this; so must the client's close
  bool quiet = false;     // no line per exchange
  // Who may connect, besides configd's own uid and root.
  std::vector<unsigned> allowuids;
};

// configd's own command, beside the catalogue: `configd event` queues one
// message (an ONVIF_EVENT_MESSAGES_S; Timeout, MessageLimit and the times
// are not read) for the next PullMessages.  Up to kMaxQueuedEvents wait;
// beyond them the command is refused (closed without a reply).  The queue
// is not part of the state file: it is lost when configd ends.
inline constexpr kv::Command kQueueEvent{"configd_QueueEvent", 900, kv::Direction::set, 832, 0};
static_assert(kv::findcommand(kQueueEvent.code) == nullptr, "configd's own command code is not in the catalogue");
inline constexpr std::size_t kMaxQueuedEvents = 64;

// Connections served at once at most (more wait in the listen backlog), and
// that backlog.
inline constexpr int kMaxConnections = 4096;
inline constexpr int kListenBacklog = 4096;
// Threads kept waiting for a next connection at most, and how long each
// waits before it ends.
inline constexpr int kSpareThreads = 16;
inline constexpr int kSpareWaitMs = 10000;

class Server {
 public:
  Server(State initial, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens on an IPv4 address and port.
  bool listen(std::uint32_t address, std::uint16_t port, std::string* error);
  // Serves until stopfd becomes readable, then waits for the connections
  // in progress to end.  At most `limit` connections at once (see
  // kMaxConnections; less when descriptors are short).
  void run(int stopfd, int limit = kMaxConnections);

  // Whether connections of uid are served.
  bool allowed(unsigned uid) const;

  // A copy of the state as it stands.
  State snapshot();

  // One line on standard error, whole, whatever the threads do.
  static void log(const std::string& line);
  // From now on log() writes to syslog (facility daemon, tag configd).
  static void usesyslog();

  // The frame handling, without the socket (exchange() below reads the
  // frame and sends the reply around these two).
  //
  // The command a 16-byte header names, when the header is acceptable;
  // nullptr and the refusal's log line otherwise.
  static const kv::Command* checkheader(const unsigned char* header, std::string* line);
  // Runs an accepted command with its request payload (exactly its request
  // size) on the state and saves the state file if it changed.  true with
  // the whole reply frame in *reply; false when nothing may be sent (the
  // state is then untouched).  *line is the log line either way.  Never
  // throws.
  bool answer(const kv::Command& row, std::string payload, std::string* reply, std::string* line);

 private:
  static void* thread(void* job);
  void work(int fd);
  bool handover(int fd);
  void serve(int fd);
  bool exchange(int fd, std::string* line);
  bool answerorthrow(const kv::Command& row, std::string payload, std::string* reply, std::string* line);
  bool queueevent(const std::string& payload, std::string* reply, std::string* line);
  bool admit(int fd);
  void ratedlog(long key, const std::string& line);

  State state_;
  ServerOptions options_;
  std::mutex statemutex_;
  std::deque<ONVIF_EVENT_MESSAGES_S> events_;  // under statemutex_
  int listenfd_ = -1;

  std::mutex countmutex_;
  std::condition_variable countchanged_;
  int active_ = 0;

  // Connections handed to waiting threads, the threads waiting, and the
  // threads that run (serving or waiting); run() returns when none is left.
  std::mutex sparemutex_;
  std::condition_variable sparechanged_;
  std::vector<int> handed_;  // fewer than spare_, so never past kSpareThreads
  int spare_ = 0;
  int threads_ = 0;
  bool stopping_ = false;

  // Refusals are logged once per uid (or cause) and second: the second of
  // the last line and what was left out since.
  struct Quiet {
    std::int64_t second = -1;
    int leftout = 0;
  };
  std::map<long, Quiet> quiet_;
};

}  // namespace configd
