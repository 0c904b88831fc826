#include "configd/event.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "configd/server.h"
#include "ipc/transport.h"
#include "records/events.h"
#include "soapxml/namespaces.h"

namespace configd {

namespace {

constexpr int kTimeoutMs = 3000;

void usage(FILE* to) {
  std::fprintf(to,
               "usage: configd event --topic TOPIC [--source NAME=VALUE]... [--data NAME=VALUE]\n"
               "                     [--dialect URI] [--listen ADDR:PORT]\n"
               "  --topic    the message's topic, such as tns1:VideoSource/MotionAlarm\n"
               "  --source   a source item (at most two)\n"
               "  --data     the data item\n"
               "  --dialect  the topic's dialect (default the ONVIF ConcreteSet dialect)\n"
               "  --listen   where configd serves (default 127.0.0.1:7654)\n"
               "Queues the message at the running configd for the next PullMessages.\n");
}

// text into a 64-byte record field; false when it does not fit.
bool put(char (&field)[64], const std::string& text) {
  if (text.size() >= sizeof field) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

bool putitem(decltype(ONVIF_EVENT_MESSAGES_S::DataItem)& item, const std::string& pair) {
  const std::size_t eq = pair.find('=');
  return eq != std::string::npos && eq > 0 && put(item.Name, pair.substr(0, eq)) && put(item.Value, pair.substr(eq + 1));
}

void putle32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t getle32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One exchange: the frame out, a reply header back.  An empty text when it
// was queued, otherwise why not.
std::string send(const std::string& listen, const ONVIF_EVENT_MESSAGES_S& m) {
  const std::size_t colon = listen.rfind(':');
  sockaddr_in a{};
  a.sin_family = AF_INET;
  const std::string port = colon == std::string::npos ? "" : listen.substr(colon + 1);
  if (colon == std::string::npos || inet_pton(AF_INET, listen.substr(0, colon).c_str(), &a.sin_addr) != 1 ||
      port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) < 1 || std::stoi(port) > 65535)
    return "--listen takes an IPv4 address and a port, such as 127.0.0.1:7654";
  a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("socket: ") + std::strerror(errno);
  timeval tv{kTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::string why;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    why = "configd does not answer on " + listen + ": " + std::strerror(errno);
  } else {
    unsigned char frame[ipc::kHeaderSize + sizeof m];
    putle32(frame + ipc::kMagicOffset, ipc::kMagic);
    putle32(frame + ipc::kCommandOffset, static_cast<std::uint32_t>(kQueueEvent.code));
    putle32(frame + ipc::kLengthOffset, sizeof m);
    putle32(frame + ipc::kReservedOffset, 0);
    std::memcpy(frame + ipc::kHeaderSize, &m, sizeof m);
    unsigned char header[ipc::kHeaderSize];
    std::size_t got = 0;
    if (::send(fd, frame, sizeof frame, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof frame)) {
      why = std::string("the message could not be sent: ") + std::strerror(errno);
    } else {
      while (got < sizeof header) {
        const ssize_t n = recv(fd, header + got, sizeof header - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      if (got < sizeof header || getle32(header + ipc::kMagicOffset) != ipc::kMagic)
        why = "configd refused the message (its log says why: no topic, or its queue is full)";
    }
  }
  close(fd);
  return why;
}

}  // namespace

int eventcommand(int argc, char** argv) {
  ONVIF_EVENT_MESSAGES_S m{};
  std::string listen = "127.0.0.1:7654", dialect = ONVIF_TOPIC_DIALECT_CONCRETESET;
  int sources = 0;
  bool topic = false, data = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasvalue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    }
    if (!hasvalue) {
      usage(stderr);
      return 2;
    }
    const std::string value = argv[++i];
    bool ok = true;
    if (arg == "--topic") {
      ok = !value.empty() && put(m.Topic, value);
      topic = true;
    } else if (arg == "--source") {
      if (sources == 2) {
        std::fprintf(stderr, "configd event: a message has at most two source items\n");
        return 2;
      }
      ok = putitem(sources++ == 0 ? m.SourceItem1 : m.SourceItem2, value);
    } else if (arg == "--data") {
      if (data) {
        std::fprintf(stderr, "configd event: a message has one data item\n");
        return 2;
      }
      ok = putitem(m.DataItem, value);
      data = true;
    } else if (arg == "--dialect") {
      dialect = value;
    } else if (arg == "--listen") {
      listen = value;
    } else {
      usage(stderr);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "configd event: %s takes %s of at most 63 characters each\n", arg.c_str(),
                   arg == "--topic" ? "a topic" : "NAME=VALUE");
      return 2;
    }
  }
  if (!topic) {
    std::fprintf(stderr, "configd event: --topic is needed\n");
    return 2;
  }
  if (!put(m.TopicDialect, dialect)) {
    std::fprintf(stderr, "configd event: --dialect takes at most 63 characters\n");
    return 2;
  }
  const std::string why = send(listen, m);
  if (!why.empty()) {
    std::fprintf(stderr, "configd event: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

}  // namespace configd
