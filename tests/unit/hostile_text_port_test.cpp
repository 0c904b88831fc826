// Every operation of the table against a daemon whose every byte of every
// record is hostile text: markup characters, a bare '&', quotes, a byte that
// is not UTF-8, a control byte.  Every answer the program prints must be a
// well-formed, namespace-correct document (checked with expat), and it must
// hold no element that the same operation does not print for plain text.
#include <gtest/gtest.h>

#include <expat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "cgi/operations.h"
#include "ipc/catalogue.h"
#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"

namespace {

std::string cgiprogram() {
  if (const char* path = std::getenv("ONVIF_TEST_CGI")) return path;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "device_service";
}

// A record of `size` bytes repeating `pattern`: no zero byte, so every text
// field is full and every list continuation is non-zero.
std::string filled(std::size_t size, const std::string& pattern) {
  std::string out;
  while (out.size() < size) out += pattern;
  out.resize(size);
  return out;
}

struct Parsed {
  bool wellformed = false;
  std::string error;
  std::set<std::string> elements;  // "namespace-URI local-name"
};

Parsed parse(const std::string& document) {
  Parsed p;
  XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  XML_SetUserData(parser, &p.elements);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
    static_cast<std::set<std::string>*>(data)->insert(name);
  });
  p.wellformed = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  if (!p.wellformed)
    p.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at column " +
              std::to_string(XML_GetCurrentColumnNumber(parser));
  XML_ParserFree(parser);
  return p;
}

// The document after the header block.
std::string body(const std::string& out) {
  const std::size_t crlf = out.find("\r\n\r\n");
  const std::size_t lf = out.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) return out.substr(crlf + 4);
  return lf == std::string::npos ? std::string() : out.substr(lf + 2);
}

// One run of every operation against records filled with `pattern`, its
// element bound to `ns`, in the specified or the standard form.
std::vector<std::pair<std::string, std::string>> runall(const std::string& pattern,
                                                         const std::string& ns = "http://www.onvif.org/ver10/device/wsdl",
                                                         bool standard = false) {
  testsupport::FakeDaemon daemon;
  for (const kv::Command* c : kv::kCatalogue)
    if (c->response > 0)
      daemon.script(static_cast<std::uint32_t>(c->code),
                    testsupport::Reply::record(filled(static_cast<std::size_t>(c->response), pattern)));
  std::string error;
  EXPECT_TRUE(daemon.start(&error)) << error;
  std::vector<std::pair<std::string, std::string>> outputs;
  for (std::size_t i = 0; i < cgi::kOperationCount; ++i) {
    const std::string name(cgi::operations()[i].name);
    // Request texts that are stored and echoed: references arrive as
    // %26 so that the form decoding does not split the body at '&'.
    const std::string request =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:tds=\"" + ns + "\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
        "<s:Body><tds:" + name + "><tt:Token>t%26amp;1</tt:Token><tt:Name>a%26lt;b%26quot;c</tt:Name>"
        "<tds:ScopeItem>onvif://www.onvif.org/name/a%26amp;b</tds:ScopeItem><tt:LogType>Access</tt:LogType>"
        "</tds:" + name + "></s:Body></s:Envelope>";
    testsupport::Environment env = {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", std::to_string(request.size())}};
    if (standard) env.push_back({"ONVIF_FORM", "standard"});
    testsupport::CgiResult r = testsupport::runcgi(cgiprogram(), env, request, 30000);
    EXPECT_TRUE(r.started && !r.timedout && r.exitstatus == 0) << name << ": " << r.describeend();
    outputs.emplace_back(name, body(r.out));
  }
  daemon.stop();
  return outputs;
}

void expectwellformed(const std::vector<std::pair<std::string, std::string>>& plain,
                      const std::vector<std::pair<std::string, std::string>>& hostile) {
  ASSERT_EQ(plain.size(), hostile.size());
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const std::string& name = hostile[i].first;
    SCOPED_TRACE(name);
    const Parsed reference = parse(plain[i].second);
    ASSERT_TRUE(reference.wellformed) << reference.error << "\n" << plain[i].second;
    const Parsed p = parse(hostile[i].second);
    EXPECT_TRUE(p.wellformed) << p.error << "\n" << hostile[i].second;
    for (const std::string& element : p.elements)
      EXPECT_EQ(reference.elements.count(element), 1u) << "element not in the template: " << element;
  }
}

TEST(HostileText, EveryAnswerIsWellFormedAndHoldsOnlyTemplateElements) {
  expectwellformed(runall("x"), runall("<&\"'\xFF\x01>]]>&#0;x"));
}

TEST(HostileText, EveryStandardAnswerIsWellFormedAndHoldsOnlyTemplateElements) {
  const std::string device = "http://www.onvif.org/ver10/device/wsdl";
  auto plain = runall("x", device, true);
  auto hostile = runall("<&\"'\xFF\x01>]]>&#0;x", device, true);
  // GetSystemSupportInformation carries the daemon's text as markup when it
  // is a well-formed fragment ("x" is) and as a tt:String otherwise, so its
  // elements follow the text; it is checked well-formed on its own.
  for (std::size_t i = 0; i < hostile.size(); ++i)
    if (hostile[i].first == "GetSystemSupportInformation") {
      const Parsed p = parse(hostile[i].second);
      EXPECT_TRUE(p.wellformed) << p.error << "\n" << hostile[i].second;
      plain.erase(plain.begin() + static_cast<long>(i));
      hostile.erase(hostile.begin() + static_cast<long>(i));
      break;
    }
  expectwellformed(plain, hostile);
}

// The services that only the standard form answers: every operation bound
// to each of them, and the answers of their own handlers (those in their
// namespace) checked.
TEST(HostileText, SecondMediaAndDeviceIOAnswersAreWellFormed) {
  for (const std::string ns : {"http://www.onvif.org/ver20/media/wsdl", "http://www.onvif.org/ver10/deviceIO/wsdl"}) {
    SCOPED_TRACE(ns);
    auto plain = runall("x", ns, true);
    auto hostile = runall("<&\"'\xFF\x01>]]>&#0;x", ns, true);
    ASSERT_EQ(plain.size(), hostile.size());
    const std::string declared = "=\"" + ns + "\"";
    std::vector<std::pair<std::string, std::string>> ownplain, ownhostile;
    for (std::size_t i = 0; i < plain.size(); ++i)
      if (plain[i].second.find(declared) != std::string::npos) {
        ownplain.push_back(plain[i]);
        ownhostile.push_back(hostile[i]);
      }
    EXPECT_GE(ownplain.size(), 9u);
    expectwellformed(ownplain, ownhostile);
  }
}

}  // namespace
