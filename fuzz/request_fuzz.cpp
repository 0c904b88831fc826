// The whole request: a POST body through intake, dispatch, the handler the
// body names and emission, with the daemon's replies taken from the input.
//
// Input: the body (ended by a backslash and one other byte), then the reply
// stream described in fuzz/replysource.h.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "cgi/dispatch.h"
#include "fuzz/heaptrack.h"
#include "fuzz/replysource.h"
#include "fuzz/stdinfeed.h"

namespace {
cgi::Request request;  // as in the CGI: one Request for the whole process
stdinfeed::Variable contentlength("CONTENT_LENGTH");
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  stdinfeed::install();
  heaptrack::install();
  setenv("REQUEST_METHOD", "POST", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string body = in.ConsumeRandomLengthString(1 << 16);
  const std::size_t rest = in.remaining_bytes();
  replysource::reset(data + (size - rest), rest);

  const std::string length = std::to_string(body.size());
  contentlength.set(&length);
  stdinfeed::feed(body.data(), body.size());

  heaptrack::begin();
  int status = cgi::run(request);
  heaptrack::end();
  heaptrack::release();
  if (status != 0) __builtin_trap();
  // List handlers stop after kMaxListEntries entries whatever the daemon
  // says; this bound is loose enough for several lists in one request.
  if (replysource::exchanges() > 16 * static_cast<std::size_t>(cgi::kMaxListEntries)) __builtin_trap();
  return 0;
}
