/*
 * Builds one discovery message as XML text in the caller's buffer by putting constant pieces and
 * values one after the other through soapxml::Writer. compose goes from the envelope head to the
 * tail; the message kind decides the addressing header and, except for Bye, adds types, scopes,
 * addresses and metadata version. The helpers that write return false when a piece could not be
 * put, and the && chains then skip the rest, so one failure turns the whole result into -1.
 */
#include "discoveryd/compose.h"

#include <arpa/inet.h>

#include "soapxml/namespaces.h"
#include "soapxml/writer.h"

namespace discovery {

namespace {

using soapxml::Writer;

// The pieces fit only in the order compose puts them, since many close an element that an earlier
// one left open. The two kTo pieces end in the discovery namespace, which the action from names
// completes.
constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<s:Envelope xmlns:s=\"" NS_SOAP_ENVELOPE "\" xmlns:a=\"" NS_WS_ADDRESSING_2004
    "\" xmlns:d=\"" NS_WS_DISCOVERY "\" xmlns:tdn=\"" NS_ONVIF_NETWORK_WSDL "\" xmlns:tds=\"" NS_ONVIF_DEVICE
    "\"><s:Header><a:MessageID>";
constexpr char kToMulticast[] = "</a:MessageID><a:To>" WSD_MULTICAST_TO "</a:To><a:Action>" NS_WS_DISCOVERY;
constexpr char kRelatesTo[] = "</a:MessageID><a:RelatesTo>";
constexpr char kToAnonymous[] = "</a:RelatesTo><a:To>" WSA_2004_ANONYMOUS "</a:To><a:Action>" NS_WS_DISCOVERY;
constexpr char kInstance[] = "</a:Action><d:AppSequence InstanceId=\"";
constexpr char kNumber[] = "\" MessageNumber=\"";
constexpr char kBody[] = "\"/></s:Header><s:Body>";
constexpr char kEndpoint[] = "<a:EndpointReference><a:Address>";
constexpr char kTypes[] =
    "</a:Address></a:EndpointReference>"
    "<d:Types>tdn:NetworkVideoTransmitter tds:Device</d:Types><d:Scopes>";
constexpr char kXAddrs[] = "</d:Scopes><d:XAddrs>";
constexpr char kVersion[] = "</d:XAddrs><d:MetadataVersion>";
constexpr char kEndVersion[] = "</d:MetadataVersion>";
constexpr char kTail[] = "</s:Body></s:Envelope>";
constexpr char kDevicePath[] = "/onvif/device_service";

struct Names {
  const char* action;  // after the discovery namespace
  const char* open;
  const char* close;
};

Names names(MessageKind k) {
  switch (k) {
    case MessageKind::kHello: return {"/Hello", "<d:Hello>", "</d:Hello>"};
    case MessageKind::kBye: return {"/Bye", "<d:Bye>", "</d:Bye>"};
    case MessageKind::kProbeMatches:
      return {"/ProbeMatches", "<d:ProbeMatches><d:ProbeMatch>", "</d:ProbeMatch></d:ProbeMatches>"};
    case MessageKind::kResolveMatches:
      break;
  }
  return {"/ResolveMatches", "<d:ResolveMatches><d:ResolveMatch>", "</d:ResolveMatch></d:ResolveMatches>"};
}

// Digits come out lowest first and are then turned round: 307 is stored as 7, 0, 3 and put as 307.
// The do loop runs once for 0, giving one digit; the largest 64-bit value has 20, so 24 places are
// enough.
bool putnumber(Writer& w, std::uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  char text[24];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  return w.put(std::string_view(text, static_cast<std::size_t>(n)));
}

// Scope text as XML character data.
bool putescaped(Writer& w, std::string_view s) {
  // Marks the first byte not yet put. For a<b the loop puts a and the entity, sets this to 2, and
  // the last put brings b.
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char* entity = s[i] == '&' ? "&amp;" : s[i] == '<' ? "&lt;" : s[i] == '>' ? "&gt;" : nullptr;
    if (entity == nullptr) continue;
    if (!w.put(s.substr(from, i - from)) || !w.put(entity)) return false;
    from = i + 1;
  }
  return w.put(s.substr(from));
}

bool putxaddr(Writer& w, const Interface& f, int port, bool first) {
  char addr[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &f.addr, addr, sizeof addr) == nullptr) return false;
  bool ok = (first || w.put(" ")) && w.put("http://") && w.put(addr);
  if (port != 80) ok = ok && w.put(":") && putnumber(w, static_cast<std::uint64_t>(port));
  return ok && w.put(kDevicePath);
}

bool putxaddrs(Writer& w, const InterfaceSet& set, int firstindex, int port) {
  bool first = true;
  const Interface* lead = interfacebyindex(set, firstindex);
  if (lead != nullptr && lead->hasaddr) {
    if (!putxaddr(w, *lead, port, true)) return false;
    first = false;
  }
  // The lead is already out. With addresses A, B, A and the second as lead, the list reads B, A,
  // because the third repeats the first. Interfaces without an address are passed over, and a set
  // with none gives an empty list, which still counts as success.
  for (int i = 0; i < set.count; ++i) {
    const Interface& f = set.items[i];
    if (&f == lead || !f.hasaddr) continue;
    // Two names for one address give one entry.
    bool seen = lead != nullptr && lead->hasaddr && lead->addr.s_addr == f.addr.s_addr;
    for (int k = 0; k < i && !seen; ++k) seen = set.items[k].hasaddr && set.items[k].addr.s_addr == f.addr.s_addr;
    if (seen) continue;
    if (!putxaddr(w, f, port, first)) return false;
    first = false;
  }
  return true;
}

}  // namespace

int compose(const Sender& sender, const DeviceState& state, const InterfaceSet& interfaces, const Outgoing& out,
            char* buf, std::size_t capacity) {
  if (capacity == 0) return -1;
  buf[0] = 0;
  Writer w(buf, capacity);
  const Names n = names(out.kind);
  const bool reply = out.kind == MessageKind::kProbeMatches || out.kind == MessageKind::kResolveMatches;
  bool ok = w.put(kHead) && w.put(out.messageid);
  if (reply) {
    ok = ok && w.put(kRelatesTo) && w.put(out.relatesto) && w.put(kToAnonymous);
  } else {
    ok = ok && w.put(kToMulticast);
  }
  ok = ok && w.put(n.action) && w.put(kInstance) && putnumber(w, sender.instanceid) && w.put(kNumber) &&
       putnumber(w, out.messagenumber) && w.put(kBody) && w.put(n.open) && w.put(kEndpoint) &&
       w.put(sender.endpoint);
  if (out.kind == MessageKind::kBye) {
    // The other kinds close the address with the start of kTypes; Bye carries no types, so it
    // closes it here.
    ok = ok && w.put("</a:Address></a:EndpointReference>");
  } else {
    ok = ok && w.put(kTypes);
    for (int i = 0; i < state.nscopes && ok; ++i) ok = (i == 0 || w.put(" ")) && putescaped(w, state.scopes[i]);
    ok = ok && w.put(kXAddrs) && putxaddrs(w, interfaces, out.firstinterface, sender.httpport) && w.put(kVersion) &&
         putnumber(w, sender.metadataversion) && w.put(kEndVersion);
  }
  ok = ok && w.put(n.close) && w.put(kTail);
  return ok ? static_cast<int>(w.length()) : -1;
}

}  // namespace discovery
