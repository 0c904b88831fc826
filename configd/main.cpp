// configd: the camera's configuration daemon.
//
//   configd [--listen ADDR:PORT] [--state FILE] [--advertise HOST[:PORT]]
//           [--timeout MS] [--allow-uid UID]... [--quiet] [--syslog]
//           configd --help | --version
//   configd event --topic TOPIC [--source NAME=VALUE]... [--data NAME=VALUE]
//           [--listen ADDR:PORT]
//
// Serves the daemon protocol of ipc/transport.h on 127.0.0.1:7654 (or the
// loopback address and port given) to the processes of its own uid, of
// root and of each uid allowed, keeps the camera's state in FILE (see
// state.h) and writes one line per exchange on standard error (or to
// syslog with --syslog).  SIGTERM or
// SIGINT ends it after the exchanges in progress.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configd/event.h"
#include "configd/recordjson.h"
#include "onvif/version.h"
#include "configd/server.h"
#include "configd/state.h"

namespace {

using configd::Server;

// The web server's address as the built-in camera names it when no
// --advertise is given: the stack that `make run` starts.
constexpr const char kDefaultAdvertise[] = "127.0.0.1:8080";

int stoppipe[2] = {-1, -1};

void onsignal(int) {
  const int saved = errno;
  const char c = 's';
  (void)!write(stoppipe[1], &c, 1);
  errno = saved;
}

void usage(FILE* to) {
  std::fprintf(to,
               "usage: configd [--listen ADDR:PORT] [--state FILE] [--advertise HOST[:PORT]]\n"
               "               [--timeout MS] [--allow-uid UID]... [--quiet] [--syslog]\n"
               "       configd --help | --version\n"
               "  --listen     loopback address and port to serve (default 127.0.0.1:7654)\n"
               "  --state      JSON state file; created with the built-in camera when missing\n"
               "  --advertise  host[:port] of the web server, named in the service addresses\n"
               "  --timeout    milliseconds a client has to send its frame (default 2000)\n"
               "  --allow-uid  also serve the processes of this uid (repeatable); by default\n"
               "               only configd's own uid and root are served\n"
               "  --quiet      no log line per exchange\n"
               "  --syslog     log to syslog (facility daemon, tag configd) instead of\n"
               "               standard error\n"
               "  --help       this text; --version: the version\n"
               "       configd event --help  queues an event at the running configd\n");
}

bool parseport(const std::string& s, std::uint16_t* port) {
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < 1 || v > 65535) return false;
  *port = static_cast<std::uint16_t>(v);
  return true;
}

// Only loopback: the daemon answers anyone who connects, so it must not be
// reachable from the network.
bool parselisten(const std::string& s, std::uint32_t* address, std::uint16_t* port) {
  const std::size_t colon = s.rfind(':');
  if (colon == std::string::npos || !parseport(s.substr(colon + 1), port)) return false;
  in_addr a{};
  if (inet_pton(AF_INET, s.substr(0, colon).c_str(), &a) != 1) return false;
  *address = ntohl(a.s_addr);
  return (*address >> 24) == 127;
}

// A host name or IPv4 address, with an optional port: it is written into
// service addresses as is, so nothing else is accepted.
bool validadvertise(const std::string& s) {
  const std::size_t colon = s.find(':');
  const std::string host = s.substr(0, colon);
  std::uint16_t port = 0;
  if (colon != std::string::npos && !parseport(s.substr(colon + 1), &port)) return false;
  return !host.empty() && host.size() <= 100 &&
         host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
             std::string::npos;
}

// Raises the limit of open descriptors as far as allowed, for the
// connections served at once; returns how many may be served.
int connectionlimit() {
  constexpr rlim_t kReserve = 32;  // standard streams, the listening socket, the state file, ...
  const rlim_t wanted = static_cast<rlim_t>(configd::kMaxConnections) + kReserve;
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024 - static_cast<int>(kReserve);
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < wanted) {
    rlimit raised = r;
    raised.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max >= wanted ? wanted : r.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
  }
  if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= wanted) return configd::kMaxConnections;
  return r.rlim_cur > kReserve ? static_cast<int>(r.rlim_cur - kReserve) : 1;
}

bool save(const configd::State& state, const std::string& path) {
  std::string error;
  if (configd::savestate(state, path, &error)) return true;
  Server::log("cannot write the state file: " + error);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "event") == 0) return configd::eventcommand(argc - 1, argv + 1);
  std::string listen = "127.0.0.1:7654";
  configd::ServerOptions options;
  std::string advertise;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasvalue = i + 1 < argc;
    if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--syslog") {
      Server::usesyslog();
    } else if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("configd %s\n", onvif::kVersion);
      return 0;
    } else if (!hasvalue && (arg == "--listen" || arg == "--state" || arg == "--advertise" || arg == "--allow-uid" ||
                             arg == "--timeout")) {
      std::fprintf(stderr, "configd: option %s needs a value\n", arg.c_str());
      usage(stderr);
      return 2;
    } else if (arg == "--listen" && hasvalue) {
      listen = argv[++i];
    } else if (arg == "--state" && hasvalue) {
      options.statepath = argv[++i];
    } else if (arg == "--advertise" && hasvalue) {
      advertise = argv[++i];
    } else if (arg == "--allow-uid" && hasvalue) {
      const std::string v = argv[++i];
      const unsigned long uid = v.find_first_not_of("0123456789") == std::string::npos && !v.empty() && v.size() <= 10
                                    ? std::strtoul(v.c_str(), nullptr, 10)
                                    : 0xffffffffUL;
      if (uid >= 0xffffffffUL) {
        std::fprintf(stderr, "configd: --allow-uid takes a numeric uid\n");
        return 2;
      }
      options.allowuids.push_back(static_cast<unsigned>(uid));
    } else if (arg == "--timeout" && hasvalue) {
      const std::string v = argv[++i];
      const long ms = v.find_first_not_of("0123456789") == std::string::npos && v.size() <= 6
                          ? std::strtol(v.c_str(), nullptr, 10)
                          : -1;
      if (ms < 10 || ms > 600000) {
        std::fprintf(stderr, "configd: --timeout takes 10 to 600000 milliseconds\n");
        return 2;
      }
      options.timeoutms = static_cast<int>(ms);
    } else {
      std::fprintf(stderr, "configd: unknown option %s\n", arg.c_str());
      usage(stderr);
      return 2;
    }
  }
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  if (!parselisten(listen, &address, &port)) {
    std::fprintf(stderr, "configd: --listen takes a loopback address and a port, such as 127.0.0.1:7654\n");
    return 2;
  }
  if (!advertise.empty() && !validadvertise(advertise)) {
    std::fprintf(stderr,
                 "configd: --advertise takes a host name or IPv4 address and an optional port (no scheme:"
                 " each request gets http:// or, over TLS, https:// and its own port)\n");
    return 2;
  }
  options.advertise = advertise.empty() ? kDefaultAdvertise : advertise;

  configd::State state;
  try {
    struct stat st {};
    if (options.statepath.empty()) {
      state = configd::defaultstate(options.advertise);
      Server::log("no state file: the built-in camera, kept in memory only");
    } else if (stat(options.statepath.c_str(), &st) != 0 && errno == ENOENT) {
      state = configd::defaultstate(options.advertise);
      if (!save(state, options.statepath)) return 1;
      Server::log("created " + options.statepath + " with the built-in camera");
    } else {
      state = configd::loadstate(options.statepath);
      if (!advertise.empty() && configd::advertise(state, advertise)) {
        if (!save(state, options.statepath)) return 1;
        Server::log("service addresses now name " + advertise);
      }
    }
  } catch (const configd::StateError& e) {
    Server::log(e.what());
    Server::log("refusing to start: the state file is kept as it is; repair it, or move it away to start afresh");
    return 1;
  }

  if (pipe2(stoppipe, O_CLOEXEC) != 0) {
    Server::log(std::string("pipe: ") + std::strerror(errno));
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = onsignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Server server(std::move(state), options);
  std::string error;
  if (!server.listen(address, port, &error)) {
    Server::log("cannot listen on " + listen + ": " + error + " (is another configuration daemon running?)");
    return 1;
  }
  const int limit = connectionlimit();
  if (limit < 1024)
    Server::log("serves only " + std::to_string(limit) + " connections at once: the limit of open files is low");
  std::string users = "uid " + std::to_string(getuid());
  if (getuid() != 0) users += ", 0";
  for (unsigned u : options.allowuids) users += ", " + std::to_string(u);
  Server::log("serving " + listen + (options.statepath.empty() ? "" : ", state in " + options.statepath) +
              " to " + users);
  server.run(stoppipe[0], limit);
  Server::log("stopped");
  return 0;
}
