// The operation of a request: the SOAP Body's first element, matched
// exactly, for an envelope; the substring rule for other request texts.
#include <gtest/gtest.h>

#include <string>

#include "cgi/operations.h"
#include "cgi/routing.h"
#include "soapxml/bodyelement.h"

namespace {

constexpr const char kEnv[] = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">";
constexpr const char kDevice[] = "http://www.onvif.org/ver10/device/wsdl";

std::string envelope(const std::string& header, const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kEnv + header + "<s:Body>" + body +
         "</s:Body></s:Envelope>";
}

TEST(BodyElement, TheBodysFirstElementIsTheOperation) {
  const std::string tds = std::string(" xmlns:tds=\"") + kDevice + "\"";
  struct Case {
    const char* what;
    std::string text;
    bool envelope;
    const char* local;
    std::string ns;
  } cases[] = {
      {"a name inside a value", envelope("", "<tds:SetHostname" + tds + "><tds:Name>GetScopes</tds:Name></tds:SetHostname>"),
       true, "SetHostname", kDevice},
      {"an operation name in the Header",
       envelope("<s:Header><GetScopes xmlns=\"x\"><a>SetScopes</a></GetScopes></s:Header>", "<GetHostname xmlns=\"" +
                std::string(kDevice) + "\"/>"),
       true, "GetHostname", kDevice},
      {"comments, CDATA and PIs before it",
       envelope("", "<!-- <tds:GetScopes/> --><![CDATA[<GetScopes/>]]><?pi GetScopes?><tds:GetNTP" + tds + "/>"), true,
       "GetNTP", kDevice},
      {"a '>' and a tag inside a quoted attribute",
       std::string("<s:Envelope a='x><s:Body><GetScopes/>' xmlns:s=\"e\"><s:Body><tds:SetNTP") + tds + "/></s:Body>",
       true, "SetNTP", kDevice},
      {"the default namespace on the Body",
       std::string(kEnv) + "<s:Body xmlns=\"" + kDevice + "\"><GetDNS/></s:Body></s:Envelope>", true, "GetDNS",
       kDevice},
      {"the prefix declared on the Envelope",
       std::string("<env:Envelope xmlns:env=\"e\" xmlns:t=\"") + kDevice + "\"><env:Body><t:GetScopes/>", true,
       "GetScopes", kDevice},
      {"an undeclared prefix", envelope("", "<q:GetScopes/>"), true, "GetScopes", ""},
      {"the first '=' taken by the pair split",
       std::string("<?xml version\"1.0\"?><s:Envelope xmlns:s\"e\"><s:Body><tds:GetScopes") + tds + "/>", true,
       "GetScopes", kDevice},
      {"an empty Body", envelope("", ""), true, "", ""},
      {"a self-closing Body", std::string(kEnv) + "<s:Body/></s:Envelope>", true, "", ""},
      {"an Envelope closed before any Body", std::string(kEnv) + "</s:Envelope><s:Body><GetScopes/>", true, "", ""},
      {"an unclosed tag", envelope("", "<tds:GetScopes"), true, "", ""},
      {"not an envelope", "<GetScopes xmlns=\"x\"/>", false, "", ""},
      {"no markup at all", "opGetScopes", false, "", ""},
  };
  for (const Case& c : cases) {
    const soapxml::BodyElement b = soapxml::bodyelement(c.text);
    EXPECT_EQ(b.envelope, c.envelope) << c.what;
    EXPECT_EQ(b.local, c.local) << c.what;
    EXPECT_EQ(b.ns, c.ns) << c.what;
  }
}

TEST(BodyElement, ExactLookupOfEveryEntry) {
  const cgi::Operation* ops = cgi::operations();
  for (std::size_t i = 0; i < cgi::kOperationCount; ++i) EXPECT_EQ(cgi::exactoperation(ops[i].name), &ops[i]);
  for (const char* name : {"SetHostnameFromDHCP", "GetNode", "GetScope", "GetScopesX", "",
                           "getscopes", "Zzz", "AAA"})
    EXPECT_EQ(cgi::exactoperation(name), nullptr) << name;
}

TEST(BodyElement, SelectionByEnvelopeOrBySubstring) {
  struct Case {
    std::string text;
    const char* chosen;  // nullptr: none
    bool envelope;
  } cases[] = {
      {envelope("", "<tds:SetHostname xmlns:tds=\"x\"><tds:Name>GetScopes</tds:Name></tds:SetHostname>"),
       "SetHostname", true},
      {envelope("", "<tds:SetHostnameFromDHCP xmlns:tds=\"d\"/>"), nullptr, true},
      {envelope("", "<tptz:GetNode xmlns:tptz=\"p\"/>"), nullptr, true},
      {envelope("", "<tptz:GetConfigurationOptions xmlns:tptz=\"p\"/>"), "GetConfigurationOptions", true},
      {envelope("", ""), nullptr, true},
      // Without an envelope, the first entry whose name occurs wins.
      {"opGetScopes", "GetScopes", false},
      {"<SetScopes>GetScopes</SetScopes>", "GetScopes", false},
      {"<SetHostnameFromDHCP/>", "SetHostname", false},
      {"<GetVideoEncoderConfigurationOptions/>", "GetVideoEncoderConfigurationOptions", false},
      {"nothing", nullptr, false},
  };
  for (const Case& c : cases) {
    const cgi::Selection s = cgi::selectoperation(c.text, c.text);
    EXPECT_EQ(s.envelope, c.envelope) << c.text;
    if (c.chosen == nullptr) {
      EXPECT_EQ(s.op, nullptr) << c.text;
    } else {
      ASSERT_NE(s.op, nullptr) << c.text;
      EXPECT_EQ(s.op->name, c.chosen) << c.text;
    }
  }
}

}  // namespace
