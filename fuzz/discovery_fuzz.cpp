// discoveryd's datagram reader on arbitrary datagrams, the matching of
// whatever it accepts, and the answer it would send: every answer must be a
// well-formed XML document (expat parses it), whatever the datagram held.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "discoveryd/compose.h"
#include "discoveryd/match.h"
#include "discoveryd/message.h"

namespace {

bool wellformed(const char* doc, int length) {
  XML_Parser p = XML_ParserCreateNS(nullptr, ' ');
  const bool ok = XML_Parse(p, doc, length, 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  discovery::Message m;
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  const discovery::Message::Kind kind = discovery::readmessage(datagram, &m);
  if (kind == discovery::Message::kIgnored) return 0;
  if (kind == discovery::Message::kProbe) {
    static const std::string_view device[] = {"onvif://www.onvif.org/Profile/Streaming",
                                              "onvif://www.onvif.org/name/IPC%20one"};
    discovery::typesmatch(m);
    discovery::scopesmatch(m, discovery::ScopeList{device, 2});
  }
  // The answer, whether or not the probe matched: its RelatesTo is the
  // datagram's MessageID.
  static discovery::DeviceState state = [] {
    discovery::DeviceState s;
    s.discoverable = true;
    s.nscopes = 1;
    std::snprintf(s.scopes[0], sizeof s.scopes[0], "onvif://www.onvif.org/name/IPC%%20one");
    return s;
  }();
  static const discovery::InterfaceSet interfaces;
  const discovery::Sender sender{"urn:uuid:1b4e28ba-2fa1-11d2-883f-0016d3cca427", 1700000000, 1, 8080};
  const discovery::Outgoing out{kind == discovery::Message::kProbe ? discovery::MessageKind::kProbeMatches
                                                                   : discovery::MessageKind::kResolveMatches,
                                "urn:uuid:00000000-0000-4000-8000-000000000000", 1, m.messageid, 0};
  static char answer[8192];
  const int length = discovery::compose(sender, state, interfaces, out, answer, sizeof answer);
  if (length > 0 && !wellformed(answer, length)) std::abort();
  return 0;
}
