#include "discoveryd/message.h"

#include "soapxml/namespaces.h"
#include "soapxml/nsreader.h"
#include "soapxml/xmltext.h"

namespace discovery {

namespace {

using soapxml::NsReader;

constexpr std::string_view kSoap = NS_SOAP_ENVELOPE;
constexpr std::string_view kWsa = NS_WS_ADDRESSING_2004;
constexpr std::string_view kWsd = NS_WS_DISCOVERY;
constexpr std::string_view kProbeAction = NS_WS_DISCOVERY "/Probe";
constexpr std::string_view kResolveAction = NS_WS_DISCOVERY "/Resolve";

bool is(const NsReader& r, std::string_view ns, std::string_view local) {
  return r.ns() == ns && r.local() == local;
}

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const std::size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Splits the Types list into QNames resolved where the Types element stands.
bool readtypes(const NsReader& r, std::string_view text, Message* msg) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    const std::size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (i == start) break;
    std::string_view prefix, local;
    soapxml::splitqname(text.substr(start, i - start), &prefix, &local);
    if (local.empty() || local.find(':') != std::string_view::npos) return false;
    QName q;
    if (!r.resolve(prefix, &q.ns)) return false;  // an undeclared prefix: not a valid QName
    q.local = local;
    if (msg->ntypes == kMaxProbeTypes) {
      msg->toomanytypes = true;
      continue;
    }
    msg->types[msg->ntypes++] = q;
  }
  return true;
}

}  // namespace

Message::Kind readmessage(std::string_view datagram, Message* msg) {
  *msg = Message{};
  NsReader r(datagram);
  std::string_view action;
  bool hasaction = false, hasid = false;
  Message::Kind kind = Message::kIgnored;
  // Where we are: the element path that matters, by depth.
  enum Where { kNone, kHeader, kBody, kOp, kTypes, kScopes, kEpr, kAddress, kAction, kMessageId };
  Where at[soapxml::kNsMaxDepth + 2] = {};
  int texts[soapxml::kNsMaxDepth + 2] = {};
  bool bodyseen = false, opseen = false;
  for (;;) {
    const NsReader::Event e = r.next();
    if (e == NsReader::kError) return Message::kIgnored;
    if (e == NsReader::kDone) break;
    const int d = r.depth();
    if (e == NsReader::kStart) {
      at[d] = kNone;
      texts[d] = 0;
      const Where parent = d > 1 ? at[d - 1] : kNone;
      if (d == 1) {
        if (!is(r, kSoap, "Envelope")) return Message::kIgnored;
      } else if (d == 2) {
        if (is(r, kSoap, "Header")) at[d] = kHeader;
        if (is(r, kSoap, "Body")) {
          if (bodyseen) return Message::kIgnored;
          bodyseen = true;
          at[d] = kBody;
        }
      } else if (parent == kHeader) {
        if (is(r, kWsa, "Action")) {
          if (hasaction) return Message::kIgnored;
          hasaction = true;
          at[d] = kAction;
        } else if (is(r, kWsa, "MessageID")) {
          if (hasid) return Message::kIgnored;
          hasid = true;
          at[d] = kMessageId;
        }
      } else if (parent == kBody) {
        if (opseen) return Message::kIgnored;  // one operation per body
        opseen = true;
        if (is(r, kWsd, "Probe")) kind = Message::kProbe;
        else if (is(r, kWsd, "Resolve")) kind = Message::kResolve;
        else return Message::kIgnored;
        at[d] = kOp;
      } else if (parent == kOp) {
        if (kind == Message::kProbe && is(r, kWsd, "Types")) {
          if (msg->hastypes) return Message::kIgnored;
          msg->hastypes = true;
          at[d] = kTypes;
        } else if (kind == Message::kProbe && is(r, kWsd, "Scopes")) {
          if (msg->hasscopes) return Message::kIgnored;
          msg->hasscopes = true;
          std::string_view by;
          if (r.attribute("", "MatchBy", &by)) msg->matchby = trim(by);
          at[d] = kScopes;
        } else if (kind == Message::kResolve && is(r, kWsa, "EndpointReference")) {
          at[d] = kEpr;
        }
      } else if (parent == kEpr && is(r, kWsa, "Address")) {
        at[d] = kAddress;
      }
    } else if (e == NsReader::kText) {
      const Where w = at[d];
      if (w == kNone || w == kHeader || w == kBody || w == kOp || w == kEpr) continue;
      if (++texts[d] > 1) return Message::kIgnored;  // text split by a comment
      const std::string_view t = r.text();
      switch (w) {
        case kAction: action = trim(t); break;
        case kMessageId: msg->messageid = trim(t); break;
        case kTypes:
          if (!readtypes(r, t, msg)) return Message::kIgnored;
          break;
        case kScopes: msg->scopes = t; break;
        case kAddress: msg->address = trim(t); break;
        default: break;
      }
    } else if (e == NsReader::kEnd) {
      // At an end tag depth() is that of the enclosing element: child
      // elements inside a value element make it no value.
      const Where w = at[d];
      if (w == kAction || w == kMessageId || w == kTypes || w == kScopes || w == kAddress)
        return Message::kIgnored;
    }
  }
  if (kind == Message::kIgnored) return kind;
  if (msg->messageid.empty() || msg->messageid.size() > kMaxMessageId) return Message::kIgnored;
  // The MessageID is copied as it stands into the RelatesTo of the answer:
  // it must be XML text that may stand there (no control byte, no "]]>", no
  // reference to a character XML does not allow, UTF-8 throughout).
  if (!soapxml::isxmltext(msg->messageid)) return Message::kIgnored;
  if (action != (kind == Message::kProbe ? kProbeAction : kResolveAction)) return Message::kIgnored;
  if (kind == Message::kResolve && msg->address.empty()) return Message::kIgnored;
  msg->kind = kind;
  return kind;
}

}  // namespace discovery
