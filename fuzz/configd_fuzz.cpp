// configd's frame handling: the bytes clients send, one connection after
// the other, through the same header check and command execution as
// configd's connections (configd/server.h).  No socket is opened, and the
// state stays in memory: instead of a save per change (a JSON document, a
// file and an fsync each), the state an input leaves behind goes through
// the state file's text once, which must give it back (for a sample of the
// inputs, see kRoundTrip).
//
// Input: connections back to back.  Each takes a 16-byte header and, when
// the header is accepted, the request payload its command takes; a header
// that is refused takes only itself.  Bytes too few for a header, or for the
// payload, are a connection cut short.  Every input starts from the same
// state.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "configd/server.h"
#include "configd/state.h"
#include "ipc/transport.h"

namespace {

constexpr std::size_t kRoundTrip = 1024;
const configd::State* initial = nullptr;

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint32_t fnv1a(const unsigned char* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initial = new configd::State(configd::parsestate(configd::formatstate(configd::defaultstate("127.0.0.1:8080")), "the built-in camera"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  configd::ServerOptions options;  // no state file: the state in memory
  options.advertise = "127.0.0.1:8080";
  options.quiet = true;
  configd::Server server(*initial, options);

  bool changes = false;  // a command that may change the state was answered
  std::size_t at = 0;
  while (size - at >= static_cast<std::size_t>(ipc::kHeaderSize)) {
    std::string line;
    const kv::Command* row = configd::Server::checkheader(data + at, &line);
    at += ipc::kHeaderSize;
    if (row == nullptr) {
      if (line.rfind("refused: ", 0) != 0) __builtin_trap();
      continue;
    }
    const std::size_t need = static_cast<std::size_t>(row->request);
    if (size - at < need) break;  // cut short: configd drops it unread
    std::string payload(reinterpret_cast<const char*>(data + at), need);
    at += need;

    std::string reply;
    if (!server.answer(*row, std::move(payload), &reply, &line)) {
      if (!reply.empty() || line.find("closed without a reply") == std::string::npos) __builtin_trap();
      continue;
    }
    // The reply frame: the magic, the command, and the command's response
    // size for a command that answers, nothing otherwise.
    const bool replies = row->direction == kv::Direction::get || row->direction == kv::Direction::exchange;
    const std::size_t length = replies ? static_cast<std::size_t>(row->response) : 0;
    if (reply.size() != ipc::kHeaderSize + length || le32(reply, ipc::kMagicOffset) != ipc::kMagic ||
        le32(reply, ipc::kCommandOffset) != static_cast<std::uint32_t>(row->code) ||
        le32(reply, ipc::kLengthOffset) != length || le32(reply, ipc::kReservedOffset) != 0)
      __builtin_trap();
    changes = changes || row->direction != kv::Direction::get;
  }
  // Whatever was accepted must be writable as a state file that starts
  // configd again and holds the same state: formatstate and parsestate
  // throw (and the fuzzer reports it) otherwise.  Under the sanitizers the
  // round trip costs a hundred times the rest of an input, so it is made
  // for one input in kRoundTrip, chosen by a hash of its bytes (not by its
  // size: the fuzzer favours round sizes): the same input always takes it
  // or not.
  if (changes && fnv1a(data, size) % kRoundTrip == 0) {
    const std::string text = configd::formatstate(server.snapshot());
    if (configd::formatstate(configd::parsestate(text, "the state file")) != text) __builtin_trap();
  }
  return 0;
}
