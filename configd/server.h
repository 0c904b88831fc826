// configd's network side: one exchange per connection on a loopback TCP
// port, several connections at once, each on its own thread.
//
// A connection is served in three steps: read the 16-byte header and the
// payload it announces (within the frame time-out), run the command on the
// state under one lock and save the state file if the command changed it,
// then send the reply header and payload.  A frame that is not right (wrong
// magic, unknown command, a length that is not the command's request size,
// cut short or too slow) closes the connection, and the state is not
// touched.  Nothing a client sends is trusted beyond the catalogue's sizes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "configd/commands.h"
#include "configd/state.h"

namespace configd {

struct ServerOptions {
  std::string statepath;  // empty: the state lives in memory only
  std::string advertise;  // host[:port] for a factory reset
  int timeoutms = 2000;   // a frame must arrive within this; so must the client's close
  bool quiet = false;     // no line per exchange
};

class Server {
 public:
  Server(State initial, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens on an IPv4 address and port.
  bool listen(std::uint32_t address, std::uint16_t port, std::string* error);
  // Serves until stopfd becomes readable, then waits for the connections
  // in progress to end.
  void run(int stopfd);

  // One line on standard error, whole, whatever the threads do.
  static void log(const std::string& line);

  // The frame handling, without the socket (exchange() below reads the
  // frame and sends the reply around these two).
  //
  // The command a 16-byte header names, when the header is acceptable;
  // nullptr and the refusal's log line otherwise.
  static const kv::Command* checkheader(const unsigned char* header, std::string* line);
  // Runs an accepted command with its request payload (exactly its request
  // size) on the state and saves the state file if it changed.  true with
  // the whole reply frame in *reply; false when nothing may be sent (the
  // state is then untouched).  *line is the log line either way.
  bool answer(const kv::Command& row, std::string payload, std::string* reply, std::string* line);

 private:
  void serve(int fd);
  bool exchange(int fd, std::string* line);

  State state_;
  ServerOptions options_;
  std::mutex statemutex_;
  int listenfd_ = -1;

  std::mutex countmutex_;
  std::condition_variable countchanged_;
  int active_ = 0;
};

}  // namespace configd
