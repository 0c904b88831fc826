// The benchmark's stand-in for the configuration daemon, used when configd
// is not built: it answers every command at once, without state.
//
//   fakedaemon        listens on 127.0.0.1:7654 until SIGTERM
//
// The caller holds the daemon port lock.  Replies, by the command's row in
// the catalogue:
//   96 GetProfiles  a whole 2572-byte profile record: the request's index,
//                   every text field holding its own field name, every
//                   number 1, token "Profile_<index + 1>"
//   other exchange  the request record sent back
//   get             a zero-filled record of the command's size
//   set, signal     a header with length 0
// Connections are served one after another, as the CGI makes them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ipc/catalogue.h"
#include "records/recordinfo.h"

namespace {

volatile sig_atomic_t stopping = 0;
void onterm(int) { stopping = 1; }

bool readall(int fd, unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t got = ::recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool writeall(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

std::uint32_t getle32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putle32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Text fields get their own name, numbers 1, nested records the same.
void fill(const records::RecordInfo& rec, unsigned char* base) {
  for (std::uint16_t i = 0; i < rec.nfields; ++i) {
    const records::FieldInfo& f = rec.fields[i];
    unsigned char* at = base + f.offset;
    switch (f.kind) {
      case records::FieldKind::text:
        std::snprintf(reinterpret_cast<char*>(at), f.width, "%s", f.name);
        break;
      case records::FieldKind::int32:
        putle32(at, 1);
        break;
      case records::FieldKind::u8:
        *at = 1;
        break;
      case records::FieldKind::record:
        for (std::uint8_t k = 0; k < f.count; ++k) fill(*f.record, at + k * (f.width / f.count));
        break;
      case records::FieldKind::bytes:
        break;
    }
  }
}

void serve(int conn) {
  unsigned char header[ipc::kHeaderSize];
  if (!readall(conn, header, sizeof header) || getle32(header + ipc::kMagicOffset) != ipc::kMagic) return;
  const int code = static_cast<int>(getle32(header + ipc::kCommandOffset));
  const std::int32_t length = static_cast<std::int32_t>(getle32(header + ipc::kLengthOffset));
  if (length < 0 || length >= ipc::kRequestLimit) return;
  std::vector<unsigned char> request(static_cast<std::size_t>(length));
  if (!readall(conn, request.data(), request.size())) return;

  const kv::Command* c = kv::findcommand(code);
  std::vector<unsigned char> reply;
  if (c != nullptr && c->direction == kv::Direction::get) reply.assign(static_cast<std::size_t>(c->response), 0);
  if (c != nullptr && c->direction == kv::Direction::exchange) {
    reply = request;
    reply.resize(static_cast<std::size_t>(c->response), 0);
  }
  if (code == kv::GetProfiles.code) {
    const std::int32_t index = static_cast<std::int32_t>(getle32(reply.data()));
    std::fill(reply.begin(), reply.end(), 0);
    fill(records::RecordOf<ONVIF_PROFILES_S>::info, reply.data());
    putle32(reply.data(), static_cast<std::uint32_t>(index));
    std::snprintf(reinterpret_cast<char*>(reply.data() + offsetof(ONVIF_PROFILES_S, token)),
                  sizeof(ONVIF_PROFILES_S::token), "Profile_%d", index + 1);
  }
  putle32(header + ipc::kLengthOffset, static_cast<std::uint32_t>(reply.size()));
  putle32(header + ipc::kReservedOffset, 0);
  if (!writeall(conn, header, sizeof header) || !writeall(conn, reply.data(), reply.size())) return;
  // Wait for the client to close, as the daemon does.
  unsigned char rest[256];
  while (::recv(conn, rest, sizeof rest, 0) > 0) {
  }
}

}  // namespace

int main() {
  struct sigaction sa{};
  sa.sa_handler = onterm;
  ::sigaction(SIGTERM, &sa, nullptr);  // no SA_RESTART: accept() returns
  ::sigaction(SIGINT, &sa, nullptr);

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(7654);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    std::fprintf(stderr, "fakedaemon: cannot listen on 127.0.0.1:7654: %s\n", std::strerror(errno));
    return 1;
  }
  while (!stopping) {
    int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    serve(conn);
    ::close(conn);
  }
  ::close(fd);
  return 0;
}
