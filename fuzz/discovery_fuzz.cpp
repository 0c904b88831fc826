// discoveryd's datagram reader on arbitrary datagrams, and the matching of
// whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "discoveryd/match.h"
#include "discoveryd/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  discovery::Message m;
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  if (discovery::readmessage(datagram, &m) == discovery::Message::kProbe) {
    static const std::string_view device[] = {"onvif://www.onvif.org/Profile/Streaming",
                                              "onvif://www.onvif.org/name/IPC%20one"};
    discovery::typesmatch(m);
    discovery::scopesmatch(m, discovery::ScopeList{device, 2});
  }
  return 0;
}
