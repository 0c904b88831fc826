// discoveryd's parts in process: the namespace-aware reader, the datagram
// reader, Types and Scopes matching, the endpoint UUID and the send
// schedule.
#include <gtest/gtest.h>

#include <string>

#include "discoveryd/match.h"
#include "discoveryd/message.h"
#include "discoveryd/outbox.h"
#include "discoveryd/uuid.h"
#include "soapxml/namespaces.h"
#include "soapxml/nsreader.h"

namespace {

using discovery::Message;
using soapxml::NsReader;

// Reads a whole document; the (ns, local) of every start tag joined with
// '|', or "error".
std::string elements(std::string_view doc) {
  NsReader r(doc);
  std::string out;
  for (;;) {
    const NsReader::Event e = r.next();
    if (e == NsReader::kError) return "error";
    if (e == NsReader::kDone) return out;
    if (e == NsReader::kStart) out += std::string(r.ns()) + " " + std::string(r.local()) + "|";
  }
}

TEST(NsReader, ResolvesPrefixesThroughEveryEnclosingElement) {
  struct Case {
    const char* doc;
    const char* want;
  } cases[] = {
      {"<a:x xmlns:a='u1'><a:y/></a:x>", "u1 x|u1 y|"},
      {"<x xmlns='u1'><y xmlns='u2'><z/></y><w/></x>", "u1 x|u2 y|u2 z|u1 w|"},
      {"<p:x xmlns:p='u1'><p:y xmlns:p='u2'/><p:z/></p:x>", "u1 x|u2 y|u1 z|"},
      {"<x><y xmlns=''/></x>", " x| y|"},
      {"<?xml version='1.0'?><!-- c --><x/> trailing <junk", " x|"},
      {"\xEF\xBB\xBF<x/>", " x|"},
      {"<x a='1' b=\"&amp;&#38;&#x26;\"/>", " x|"},
      // Not well formed, or beyond the reader.
      {"<a:x/>", "error"},
      {"<x><a:y xmlns:b='u'/></x>", "error"},
      {"<x><y></x></y>", "error"},
      {"<x><y>", "error"},
      {"<x a='1' a='2'/>", "error"},
      {"<x a=1/>", "error"},
      {"<x>&bogus;</x>", "error"},
      {"<x><![CDATA[<y>]]></x>", "error"},
      {"<!DOCTYPE x><x/>", "error"},
      {"<x p:a='1'/>", "error"},
      {"", "error"},
      {"<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a>",
       "error"},
  };
  for (const Case& c : cases) EXPECT_EQ(elements(c.doc), c.want) << c.doc;
}

TEST(NsReader, AttributesAndResolveAtText) {
  NsReader r("<x xmlns:q='uq' q:a='1' a='2'><t xmlns:d='ud'>d:v</t></x>");
  ASSERT_EQ(r.next(), NsReader::kStart);
  std::string_view v;
  ASSERT_TRUE(r.attribute("uq", "a", &v));
  EXPECT_EQ(v, "1");
  ASSERT_TRUE(r.attribute("", "a", &v));
  EXPECT_EQ(v, "2");
  ASSERT_EQ(r.next(), NsReader::kStart);
  ASSERT_EQ(r.next(), NsReader::kText);
  EXPECT_EQ(r.text(), "d:v");
  ASSERT_TRUE(r.resolve("d", &v));
  EXPECT_EQ(v, "ud");
  ASSERT_EQ(r.next(), NsReader::kEnd);
  EXPECT_FALSE(r.resolve("d", &v));  // out of scope after </t>
}

#define ENV_OPEN "<s:Envelope xmlns:s='" NS_SOAP_ENVELOPE "' xmlns:a='" NS_WS_ADDRESSING_2004 "' xmlns:d='" NS_WS_DISCOVERY "'>"
#define HEADER(action, id) "<s:Header><a:Action>" NS_WS_DISCOVERY action "</a:Action><a:MessageID>" id "</a:MessageID></s:Header>"

TEST(ReadMessage, ProbeAndResolveOnly) {
  struct Case {
    const char* doc;
    Message::Kind want;
  } cases[] = {
      {ENV_OPEN HEADER("/Probe", "m1") "<s:Body><d:Probe/></s:Body></s:Envelope>", Message::kProbe},
      {ENV_OPEN HEADER("/Resolve", "m1")
       "<s:Body><d:Resolve><a:EndpointReference><a:Address>urn:x</a:Address></a:EndpointReference></d:Resolve></s:Body></s:Envelope>",
       Message::kResolve},
      // The Action must agree with the body; a MessageID is needed.
      {ENV_OPEN HEADER("/Resolve", "m1") "<s:Body><d:Probe/></s:Body></s:Envelope>", Message::kIgnored},
      {ENV_OPEN "<s:Header><a:Action>" NS_WS_DISCOVERY "/Probe</a:Action></s:Header><s:Body><d:Probe/></s:Body></s:Envelope>",
       Message::kIgnored},
      {ENV_OPEN HEADER("/Probe", "m1") "<s:Body><d:Probe/><d:Probe/></s:Body></s:Envelope>", Message::kIgnored},
      {ENV_OPEN HEADER("/Probe", "m1") "<s:Body><d:Probe><d:Types><x/></d:Types></d:Probe></s:Body></s:Envelope>",
       Message::kIgnored},
      {ENV_OPEN HEADER("/Resolve", "m1") "<s:Body><d:Resolve/></s:Body></s:Envelope>", Message::kIgnored},
      // SOAP 1.1 is another version.
      {"<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/' xmlns:a='" NS_WS_ADDRESSING_2004
       "' xmlns:d='" NS_WS_DISCOVERY "'>" HEADER("/Probe", "m1") "<s:Body><d:Probe/></s:Body></s:Envelope>",
       Message::kIgnored},
  };
  for (const Case& c : cases) {
    Message m;
    EXPECT_EQ(discovery::readmessage(c.doc, &m), c.want) << c.doc;
  }
  std::string longid(discovery::kMaxMessageId + 1, 'x');
  std::string doc = ENV_OPEN "<s:Header><a:Action>" NS_WS_DISCOVERY "/Probe</a:Action><a:MessageID>" + longid +
                    "</a:MessageID></s:Header><s:Body><d:Probe/></s:Body></s:Envelope>";
  Message m;
  EXPECT_EQ(discovery::readmessage(doc, &m), Message::kIgnored);
  doc.replace(doc.find(longid), longid.size(), longid.substr(1));
  EXPECT_EQ(discovery::readmessage(doc, &m), Message::kProbe);
}

// A MessageID that is not XML text would make the answer's RelatesTo, where
// it is copied, not well formed: such a probe is dropped.
TEST(ReadMessage, MessageIdMustBeXmlText) {
  struct Case {
    std::string id;
    Message::Kind want;
  } cases[] = {
      {"urn:uuid:1b4e28ba-2fa1-11d2-883f-0016d3cca427", Message::kProbe},
      {"a&amp;b&#x41;&#65;\xC3\xA9", Message::kProbe},
      {"m\xC3", Message::kIgnored},          // a cut UTF-8 sequence
      {"m\xC0\xAF", Message::kIgnored},      // an overlong form
      {"m\xED\xA0\x80", Message::kIgnored},  // a surrogate
      {"m\xFF", Message::kIgnored},
      {std::string("m\x01", 2), Message::kIgnored},
      {"m\x1b[2J", Message::kIgnored},
      {"m]]>", Message::kIgnored},
      {"m&#0;", Message::kIgnored},
      {"m&#x1;", Message::kIgnored},
      {"m&#xFFFE;", Message::kIgnored},
  };
  for (const Case& c : cases) {
    const std::string doc = ENV_OPEN "<s:Header><a:Action>" NS_WS_DISCOVERY "/Probe</a:Action><a:MessageID>" + c.id +
                            "</a:MessageID></s:Header><s:Body><d:Probe/></s:Body></s:Envelope>";
    Message m;
    EXPECT_EQ(discovery::readmessage(doc, &m), c.want) << c.id;
  }
}

bool probematches(const char* types, const char* scopes, const char* matchby = nullptr) {
  std::string doc = ENV_OPEN HEADER("/Probe", "m") "<s:Body><d:Probe xmlns:n='" NS_ONVIF_NETWORK_WSDL
                    "' xmlns:t='" NS_ONVIF_DEVICE "'>";
  if (types) doc += std::string("<d:Types>") + types + "</d:Types>";
  if (scopes) {
    doc += "<d:Scopes";
    if (matchby) doc += std::string(" MatchBy='") + matchby + "'";
    doc += std::string(">") + scopes + "</d:Scopes>";
  }
  doc += "</d:Probe></s:Body></s:Envelope>";
  Message m;
  if (discovery::readmessage(doc, &m) != Message::kProbe) return false;
  static const std::string_view device[] = {
      "onvif://www.onvif.org/hardware/D1-566",
      "onvif://www.onvif.org/location/country/china",
      "onvif://www.onvif.org/name/My%20Cam",
  };
  return discovery::typesmatch(m) && discovery::scopesmatch(m, discovery::ScopeList{device, 3});
}

TEST(Match, TypesAndScopes) {
  // Types: each one among ours, as QNames.
  EXPECT_TRUE(probematches(nullptr, nullptr));
  EXPECT_TRUE(probematches("", nullptr));
  EXPECT_TRUE(probematches("n:NetworkVideoTransmitter t:Device", nullptr));
  EXPECT_FALSE(probematches("n:NetworkVideoTransmitter n:Device", nullptr));
  EXPECT_FALSE(probematches("t:NetworkVideoTransmitter", nullptr));
  EXPECT_FALSE(probematches("NetworkVideoTransmitter", nullptr));  // no namespace
  EXPECT_FALSE(probematches("zz:Device", nullptr));                 // undeclared: the probe is dropped
  // Scopes, rfc3986 (the default): whole segments, scheme and authority without case.
  EXPECT_TRUE(probematches(nullptr, ""));
  EXPECT_TRUE(probematches(nullptr, "onvif://www.onvif.org"));
  EXPECT_TRUE(probematches(nullptr, "onvif://www.onvif.org/"));
  EXPECT_TRUE(probematches(nullptr, "ONVIF://WWW.onvif.ORG/location/country/china"));
  EXPECT_TRUE(probematches(nullptr, "onvif://www.onvif.org/location/ onvif://www.onvif.org/hardware/D1-566"));
  EXPECT_TRUE(probematches(nullptr, "onvif://www.onvif.org/name/My%20Cam"));
  EXPECT_FALSE(probematches(nullptr, "onvif://www.onvif.org/hardware/D1"));
  EXPECT_FALSE(probematches(nullptr, "onvif://www.onvif.org/Location"));  // paths keep their case
  EXPECT_FALSE(probematches(nullptr, "onvif://www.onvif.org/location onvif://www.onvif.org/nothing"));
  EXPECT_FALSE(probematches(nullptr, "onvif://other.example/location"));
  EXPECT_FALSE(probematches(nullptr, "onvif://www.onvif.org/hardware/D1-566/more"));
  EXPECT_TRUE(probematches(nullptr, "onvif://www.onvif.org/location", WSD_MATCH_RFC2396));
  // strcmp0: the whole text.
  EXPECT_TRUE(probematches(nullptr, "onvif://www.onvif.org/hardware/D1-566", WSD_MATCH_STRCMP0));
  EXPECT_FALSE(probematches(nullptr, "onvif://www.onvif.org/hardware", WSD_MATCH_STRCMP0));
  EXPECT_FALSE(probematches(nullptr, "ONVIF://www.onvif.org/hardware/D1-566", WSD_MATCH_STRCMP0));
  // A rule we do not have matches nothing.
  EXPECT_FALSE(probematches(nullptr, "onvif://www.onvif.org", NS_WS_DISCOVERY "/ldap"));
  EXPECT_FALSE(probematches(nullptr, "", NS_WS_DISCOVERY "/ldap"));
}

TEST(Uuid, NameBasedIsVersion5OfSha1) {
  char out[discovery::kUuidText];
  // Expected values from an independent implementation (Python's uuid.uuid5).
  discovery::uuidv5(discovery::kMacNamespace, "02:1a:2b:3c:4d:5e", out);
  EXPECT_STREQ(out, "850744ef-b83f-52d1-9808-2fb5ef880de6");
  discovery::uuidv5(discovery::kMacNamespace, std::string(100, 'x'), out);  // two SHA-1 blocks
  EXPECT_STREQ(out, "311f2e2d-cd25-58ff-8d0a-3503422a98db");
  discovery::Random random(42);
  char a[discovery::kUuidText], b[discovery::kUuidText];
  discovery::uuidv4(random, a);
  discovery::uuidv4(random, b);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(a[14], '4');
}

TEST(Outbox, MulticastRepeatsFourTimesWithDoublingGaps) {
  discovery::Outbox box;
  discovery::Random random(7);
  discovery::Pending* p = box.reserve();
  ASSERT_NE(p, nullptr);
  p->multicast = true;
  box.schedule(p, 1000, 0, random);
  std::int64_t times[8];
  int sends = 0;
  for (std::int64_t now = 1000; now < 5000 && sends < 8; ++now) {
    if (discovery::Pending* d = box.due(now)) {
      times[sends++] = now;
      box.sent(d, now, random);
    }
  }
  ASSERT_EQ(sends, discovery::kMulticastSends);
  EXPECT_LE(times[0] - 1000, discovery::kMulticastFirstMaxMs);
  const std::int64_t gap = times[1] - times[0];
  EXPECT_GE(gap, discovery::kRepeatMinMs);
  EXPECT_LE(gap, discovery::kRepeatMaxMs);
  EXPECT_EQ(times[2] - times[1], std::min<std::int64_t>(2 * gap, discovery::kRepeatUpperMs));
  EXPECT_EQ(times[3] - times[2], std::min<std::int64_t>(4 * gap, discovery::kRepeatUpperMs));
  EXPECT_TRUE(box.empty());

  // Unicast: once, after its delay; the table has a fixed size.
  p = box.reserve();
  box.schedule(p, 0, 150, random);
  EXPECT_EQ(box.due(149), nullptr);
  ASSERT_EQ(box.due(150), p);
  box.sent(p, 150, random);
  EXPECT_TRUE(box.empty());
  for (int i = 0; i < discovery::kOutboxSlots; ++i) box.schedule(box.reserve(), 0, 10, random);
  EXPECT_EQ(box.reserve(), nullptr);
}

TEST(Outbox, ProbeAnswersWaitOnlyForProbesToTheGroup) {
  discovery::Random random(11);
  int lowest = discovery::kProbeDelayMaxMs, highest = discovery::kProbeDelayMinMs;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(discovery::probeanswerdelay(false, random), 0);
    const int d = discovery::probeanswerdelay(true, random);
    ASSERT_GE(d, discovery::kProbeDelayMinMs);
    ASSERT_LE(d, discovery::kProbeDelayMaxMs);
    lowest = std::min(lowest, d);
    highest = std::max(highest, d);
  }
  // Spread over the range, not one fixed wait.
  EXPECT_LT(lowest, discovery::kProbeDelayMaxMs / 4);
  EXPECT_GT(highest, discovery::kProbeDelayMaxMs * 3 / 4);
}

}  // namespace
