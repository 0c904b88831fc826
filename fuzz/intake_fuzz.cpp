// CGI intake: any method, query string, CONTENT_LENGTH and body.
//
// Input: the query string and the CONTENT_LENGTH text (each ended by a
// backslash and one other byte), the body, and at the very end two bytes:
// whether the variables are set and which method.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>

#include "cgi/intake.h"
#include "fuzz/heaptrack.h"
#include "fuzz/stdinfeed.h"

namespace {
const char* const kMethods[] = {"GET", "HEAD", "POST", "post", "PUT", nullptr};
stdinfeed::Variable requestmethod("REQUEST_METHOD"), querystring("QUERY_STRING"),
    contentlength("CONTENT_LENGTH");
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  stdinfeed::install();
  heaptrack::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const char* method = kMethods[in.ConsumeIntegralInRange<int>(0, 5)];
  const bool set = in.ConsumeBool();
  const std::string query = in.ConsumeRandomLengthString(1 << 16);
  const std::string length = in.ConsumeRandomLengthString(64);
  const std::string body = in.ConsumeRemainingBytesAsString();

  // Lengths beyond what any input can hold only make the intake allocate
  // more address space; the real binary is tested with them elsewhere.
  if (set && cgi::atoisat(length.c_str()) > (1 << 20)) return -1;

  const std::string m = method != nullptr ? method : "";
  requestmethod.set(method != nullptr ? &m : nullptr);
  querystring.set(set ? &query : nullptr);
  contentlength.set(set ? &length : nullptr);
  stdinfeed::feed(body.data(), body.size());

  heaptrack::begin();
  char** pairs = cgi::getcgivars();
  heaptrack::end();
  if (pairs != nullptr) {
    std::size_t total = 0;
    for (std::size_t i = 0; pairs[2 * i] != nullptr; ++i) {
      if (pairs[2 * i + 1] == nullptr) __builtin_trap();
      total += std::strlen(pairs[2 * i]) + std::strlen(pairs[2 * i + 1]);
    }
    // Decoding only ever shortens: the pairs hold no more text than came in.
    if (total > query.size() + body.size() + sizeof "(NULL)") __builtin_trap();
  }
  heaptrack::release();
  return 0;
}
