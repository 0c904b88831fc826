// configd's frame handling: the bytes clients send, one connection after
// the other, through the same header check and command execution as
// configd's connections (configd/server.h), with the state saved to a state
// file in a temporary directory.  No socket is opened.
//
// Input: connections back to back.  Each takes a 16-byte header and, when
// the header is accepted, the request payload its command takes; a header
// that is refused takes only itself.  Bytes too few for a header, or for the
// payload, are a connection cut short.  Every input starts from the same
// state.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "configd/server.h"
#include "configd/state.h"
#include "ipc/transport.h"

namespace {

std::string folder;
std::string statepath;
const configd::State* initial = nullptr;

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

void removefolder() {
  unlink(statepath.c_str());
  unlink((statepath + ".tmp").c_str());
  rmdir(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/configd_fuzz.XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    std::perror("configd_fuzz: mkdtemp");
    std::abort();
  }
  folder = pattern;
  statepath = folder + "/state.json";
  std::atexit(removefolder);
  std::string error;
  if (!configd::savestate(configd::defaultstate("127.0.0.1:8080"), statepath, &error)) {
    std::fprintf(stderr, "configd_fuzz: %s\n", error.c_str());
    std::abort();
  }
  initial = new configd::State(configd::loadstate(statepath));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  configd::ServerOptions options;
  options.statepath = statepath;
  options.advertise = "127.0.0.1:8080";
  options.quiet = true;
  configd::Server server(*initial, options);

  bool saved = false;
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
    struct stat before {};
    stat(statepath.c_str(), &before);
    if (!server.answer(*row, std::move(payload), &reply, &line)) continue;
    // The reply frame: the magic, the command, and the command's response
    // size for a command that answers, nothing otherwise.
    const bool replies = row->direction == kv::Direction::get || row->direction == kv::Direction::exchange;
    const std::size_t length = replies ? static_cast<std::size_t>(row->response) : 0;
    if (reply.size() != ipc::kHeaderSize + length || le32(reply, ipc::kMagicOffset) != ipc::kMagic ||
        le32(reply, ipc::kCommandOffset) != static_cast<std::uint32_t>(row->code) ||
        le32(reply, ipc::kLengthOffset) != length || le32(reply, ipc::kReservedOffset) != 0)
      __builtin_trap();
    struct stat after {};
    stat(statepath.c_str(), &after);
    saved = saved || after.st_ino != before.st_ino;
  }
  // Whatever was accepted, the state file it left behind must start configd
  // again: loadstate throws (and the fuzzer reports it) otherwise.
  if (saved) (void)configd::loadstate(statepath);
  return 0;
}
