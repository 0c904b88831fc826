// getxmlvalue: any text, path, name and capacity.
//
// Input: the path and the name (each ended by a backslash and one other
// byte), the text, and at the very end the capacity and whether a path is
// given.  The value buffer is exactly capacity bytes on the heap.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "soapxml/xmlvalue.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int capacity = in.ConsumeIntegralInRange<int>(-1, 300);
  const bool withpath = in.ConsumeBool();
  const std::string path = in.ConsumeRandomLengthString(1024);
  const std::string name = in.ConsumeRandomLengthString(512);
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::size_t bytes = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  std::unique_ptr<char[]> value(new char[bytes > 0 ? bytes : 1]);
  std::memset(value.get(), 'Z', bytes > 0 ? bytes : 1);
  int n = soapxml::getxmlvalue(text.c_str(), withpath ? path.c_str() : nullptr, name.c_str(),
                               bytes > 0 ? value.get() : nullptr, capacity);

  if (n >= 0) {
    // A value is zero-terminated within the buffer and is a piece of the text.
    if (capacity <= 0 || n >= capacity) __builtin_trap();
    if (std::strlen(value.get()) != static_cast<std::size_t>(n)) __builtin_trap();
    if (std::string_view(text.c_str()).find(std::string_view(value.get(), static_cast<std::size_t>(n))) ==
        std::string_view::npos)
      __builtin_trap();
  } else {
    if (n < soapxml::kXmlTooLong) __builtin_trap();
    for (std::size_t i = 0; i < bytes; ++i)
      if (value[i] != 0) __builtin_trap();  // a failure leaves the buffer all zeros
  }
  return 0;
}
