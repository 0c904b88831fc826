#include "fuzz/replysource.h"

#include <cstdint>
#include <cstring>

#include "ipc/transport.h"

namespace {

const unsigned char* next = nullptr;
std::size_t left = 0;
std::size_t count = 0;
// The request's exchange state, as the real transport keeps it.
bool failed = false;
bool closed = false;

int fail(int result) {
  failed = true;
  return result;
}

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Copies up to wanted bytes of the stream into out; returns how many.
std::size_t take(void* out, std::size_t wanted) {
  std::size_t n = wanted < left ? wanted : left;
  if (n > 0) std::memcpy(out, next, n);
  next += n;
  left -= n;
  return n;
}

}  // namespace

namespace replysource {

void reset(const unsigned char* data, std::size_t size) {
  next = data;
  left = size;
  count = 0;
}

std::size_t exchanges() { return count; }

}  // namespace replysource

namespace ipc {
std::int64_t monotonicms() { return 0; }
void newrequest() { failed = closed = false; }
bool exchangefailed() { return failed; }
void closeexchanges() { closed = true; }
void namecall(const char*) {}
void reportfailures(FailureReport) {}
}  // namespace ipc

int ipcrequest(int, const void* request, int requestlength, void* response, int capacity) {
  if (requestlength >= ipc::kRequestLimit || requestlength < 0) return kIpcTooLong;
  if (requestlength > 0 && request == nullptr) return kIpcTooLong;
  if (response == nullptr) capacity = 0;
  if (failed || closed) return kIpcClosed;
  ++count;

  // The whole request record is read, as the real transport sends it, and
  // the whole response capacity is touched, as a real read may fill it:
  // the sanitizer sees a record smaller than its stated size either way.
  volatile unsigned char sink = 0;
  for (int i = 0; i < requestlength; ++i) sink = sink + static_cast<const unsigned char*>(request)[i];
  for (int i = 0; i < capacity; ++i) sink = sink + static_cast<volatile unsigned char*>(response)[i];
  (void)sink;

  unsigned char kind = 0;
  if (take(&kind, 1) == 0) return fail(kIpcNoConnection);
  switch (kind % 8) {
    case 0:
    case 1: {
      if (capacity <= 0) return kIpcNoResponse;  // a header of length 0 to a set or signal call
      std::size_t got = take(response, static_cast<std::size_t>(capacity));
      return got == static_cast<std::size_t>(capacity) ? capacity : fail(kIpcNoResponse);
    }
    case 2:
    case 3: {
      unsigned char header[ipc::kHeaderSize] = {};
      if (take(header, sizeof header) != sizeof header) return fail(kIpcNoResponse);
      if (le32(header + ipc::kMagicOffset) != ipc::kMagic) return fail(kIpcNoResponse);
      const std::int32_t length = static_cast<std::int32_t>(le32(header + ipc::kLengthOffset));
      if (length < 0) return fail(kIpcNoResponse);
      if (length == 0 || capacity == 0) return kIpcNoResponse;  // an answer
      if (length > capacity) return fail(kIpcNoResponse);
      std::size_t got = take(response, static_cast<std::size_t>(length));
      return got == static_cast<std::size_t>(length) ? length : fail(kIpcNoResponse);
    }
    case 4:
      return kIpcNoResponse;  // a header of length 0
    case 5:
      return fail(kIpcNoConnection);
    case 6:
      return fail(kIpcHeaderNotSent);
    default:
      return fail(kIpcPayloadNotSent);
  }
}

// The socket helpers are part of the transport's interface; nothing in the
// CGI above the transport calls them.
int ipcsendall(int, const void*, int, std::int64_t) { return -1; }
int ipcrecvall(int, void*, int, int, std::int64_t) { return -1; }
