// The CGI started as a FastCGI responder: what one request leaves behind,
// the protocol's odd corners, the request limit and the memory of a long run.
// No daemon listens (NoDaemon holds the port), so getters answer empty
// values and setters success, as in a CGI run without the daemon.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"
#include "tests/support/fcgiclient.h"

namespace {

using namespace testsupport;

std::string cgiprogram() {
  if (const char* path = std::getenv("ONVIF_TEST_CGI")) return path;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "device_service";
}

Environment sanitizeroptions() {
  Environment env;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.emplace_back(name, v);
  return env;
}

std::string envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<s:Body>" + body + "</s:Body></s:Envelope>";
}

struct Request {
  const char* what;
  Environment env;
  std::string body;
};

Request post(const char* what, const std::string& body) {
  return {what, {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", std::to_string(body.size())}}, body};
}

class FastCgiTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(nodaemon_.start(&error)) << error;
  }
  void startresponder(Environment env = {}) {
    for (auto& e : sanitizeroptions()) env.push_back(e);
    std::string error;
    ASSERT_TRUE(responder_.start(cgiprogram(), env, &error)) << error;
  }
  // What a CGI run of the request prints.
  std::string cgiout(const Request& r) {
    Environment env = r.env;
    for (auto& e : sanitizeroptions()) env.push_back(e);
    CgiResult run = runcgi(cgiprogram(), env, r.body, 30000);
    EXPECT_EQ(run.exitstatus, 0) << r.what << ": " << run.describeend();
    return run.out;
  }
  NoDaemon nodaemon_;
  FcgiResponder responder_;
};

// Requests that fill the buffers with long values, fault, change the
// Content-Type line or set the apply flag; and requests whose answers are
// short, so that anything left of the first would show in the second.
TEST_F(FastCgiTest, EachRequestPrintsWhatItPrintsInAFreshProcess) {
  std::string longvalue(4000, 'x');
  const Request heavy[] = {
      post("AddScopes without argument, long body",
           envelope("<AddScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><Pad>" + longvalue +
                    "</Pad></AddScopes>")),
      post("SetHostname with a long name", envelope("<SetHostname xmlns=\"http://www.onvif.org/ver10/device/wsdl\">"
                                                    "<Name>" + longvalue + "</Name></SetHostname>")),
      post("AddScopes, success (apply flag)",
           envelope("<AddScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><ScopeItem>onvif://www.onvif.org/" +
                    longvalue.substr(0, 60) + "</ScopeItem></AddScopes>")),
      post("GetProfiles (the other Content-Type line)",
           envelope("<GetProfiles xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>")),
      {"two pairs, the second naming no operation", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=GetScopes&b=" + longvalue}}, ""},
      {"body shorter than CONTENT_LENGTH", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "9000"}}, longvalue},
  };
  const Request light[] = {
      {"GET naming no operation", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "x=1"}}, ""},
      post("GetAccessPolicy (default fault)",
           envelope("<GetAccessPolicy xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>")),
      post("GetHostname", envelope("<GetHostname xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>")),
      {"no REQUEST_METHOD", {}, ""},
  };
  startresponder();
  for (const Request& h : heavy) {
    for (const Request& l : light) {
      FcgiResult first = responder_.request(h.env, h.body, 30000);
      ASSERT_TRUE(first.ended) << h.what << ": " << first.error << "\n" << responder_.errors();
      EXPECT_EQ(first.out, cgiout(h)) << h.what;
      FcgiResult second = responder_.request(l.env, l.body, 30000);
      ASSERT_TRUE(second.ended) << l.what << " after " << h.what << ": " << second.error;
      EXPECT_EQ(second.out, cgiout(l)) << l.what << " after " << h.what;
      EXPECT_EQ(second.appstatus, 0);
    }
  }
}

// Record sequences a web server may send, and what the responder answers.
TEST_F(FastCgiTest, ProtocolCorners) {
  startresponder();
  const Request wsdl{"GET naming no operation", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "x=1"}}, ""};
  const std::string expected = cgiout(wsdl);
  const std::string begin2(std::string("\0\1\0\0\0\0\0\0", 8));
  const std::string unknownrole(std::string("\0\3\0\0\0\0\0\0", 8));
  std::string bigparams(40000, 'v');
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t chunk;
    unsigned id;
    int protocolstatus;  // of the END_REQUEST for id
    bool answered;       // the response's bytes arrive
  } cases[] = {
      {"one byte at a time", fcgiencode(1, wsdl.env, ""), 1, 1, 0, true},
      {"padded records", fcgirecord(1, 1, begin2, 7) + fcgirecord(4, 1, "\016\003REQUEST_METHODGET", 5) +
                             fcgirecord(4, 1, "\014\003QUERY_STRINGx=1", 255) + fcgirecord(4, 1, "") +
                             fcgirecord(5, 1, "", 3), 0, 1, 0, true},
      {"a second request while one is open", fcgirecord(1, 1, begin2) + fcgirecord(1, 2, begin2) +
                                                 fcgiencode(1, wsdl.env, "").substr(16), 0, 2, 1, false},
      {"the second request refused, the first answered", fcgirecord(1, 1, begin2) + fcgirecord(1, 2, begin2) +
                                                             fcgiencode(1, wsdl.env, "").substr(16), 0, 1, 0, true},
      {"a role other than responder", fcgirecord(1, 1, unknownrole), 0, 1, 3, false},
      {"parameters beyond the responder's storage", fcgiencode(1, {{"HTTP_X", bigparams}}, ""), 0, 1, 2, false},
      {"keep-conn, then a second request on the same connection",
       fcgiencode(1, wsdl.env, "", true) + fcgiencode(3, wsdl.env, ""), 0, 3, 0, true},
  };
  for (const Case& c : cases) {
    std::string reply = responder_.exchange(c.bytes, 10000, c.chunk);
    FcgiResult r;
    fcgidecode(reply, c.id, &r);
    EXPECT_TRUE(r.ended) << c.what << ": " << r.error;
    EXPECT_EQ(r.protocolstatus, c.protocolstatus) << c.what;
    EXPECT_EQ(r.out, c.answered ? expected : std::string()) << c.what;
    ASSERT_TRUE(responder_.alive()) << c.what << "\n" << responder_.errors();
  }

  // Management records: the values asked for, and an unknown type named back.
  std::string asked = std::string("\016\0FCGI_MAX_CONNS", 16) + std::string("\017\0FCGI_MPXS_CONNS", 17) +
                      std::string("\004\0NONE", 6);
  std::string reply = responder_.exchange(fcgirecord(9, 0, asked) + fcgirecord(42, 0, ""), 500);
  EXPECT_EQ(reply, fcgirecord(10, 0, "\016\001FCGI_MAX_CONNS1\017\001FCGI_MPXS_CONNS0") +
                       fcgirecord(11, 0, std::string("\x2a\0\0\0\0\0\0\0", 8)));
}

// One connection is served at a time: one that sends nothing, or stops in
// the middle of a record, is closed at its read deadline, and the
// connection behind it is served then.
TEST_F(FastCgiTest, AStalledConnectionIsClosedAtItsDeadline) {
  startresponder();
  const Request wsdlurl = post("GetWsdlUrl",
                               envelope("<GetWsdlUrl xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>"));
  const std::string stalls[] = {"", fcgiencode(1, wsdlurl.env, wsdlurl.body).substr(0, 12)};
  for (const std::string& stall : stalls) {
    SCOPED_TRACE(stall.size());
    std::string answer = "not closed";
    std::thread stalled([&] { answer = responder_.exchange(stall, 60000); });
    usleep(300000);  // accepted before the next connection is made
    const FcgiResult r = responder_.request(wsdlurl.env, wsdlurl.body, 30000);  // less than the stall
    stalled.join();
    EXPECT_EQ(answer, "");  // closed without an answer
    ASSERT_TRUE(r.ended) << r.error << "\n" << responder_.errors();
    EXPECT_NE(r.out.find("GetWsdlUrlResponse"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(responder_.alive());
}

TEST_F(FastCgiTest, EndsAfterTheRequestLimit) {
  startresponder({{"ONVIF_FCGI_MAX_REQUESTS", "3"}});
  Environment get = {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "x=1"}};
  for (int i = 0; i < 3; ++i) {
    FcgiResult r = responder_.request(get, "", 10000);
    ASSERT_TRUE(r.ended) << "request " << i + 1 << ": " << r.error;
  }
  int status = -1;
  ASSERT_TRUE(responder_.waitend(10000, &status)) << "still running after 3 requests";
  EXPECT_EQ(status, 0);
}

long residentkib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The pair lists are freed and nothing else accumulates: resident memory
// after many requests is what it was after the first thousand.
TEST_F(FastCgiTest, MemoryDoesNotGrowOverManyRequests) {
#if defined(__SANITIZE_ADDRESS__) || defined(__arm__)
  GTEST_SKIP() << "a sanitizer's quarantine, or the emulator's code cache, grows by itself";
#endif
  startresponder();
  const Request requests[] = {
      post("AddScopes without argument", envelope("<AddScopes xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><Pad>" +
                                                  std::string(3000, 'p') + "</Pad></AddScopes>")),
      {"three pairs", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1&b=GetWsdlUrl&c=" + std::string(500, 'c')}}, ""},
      {"body cut short", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "2000"}}, std::string(1000, 'b')},
  };
  long after1000 = 0;
  for (int i = 1; i <= 20000; ++i) {
    const Request& r = requests[i % 3];
    FcgiResult result = responder_.request(r.env, r.body, 10000);
    ASSERT_TRUE(result.ended) << "request " << i << ": " << result.error;
    if (i == 1000) after1000 = residentkib(responder_.pid());
  }
  long after20000 = residentkib(responder_.pid());
  ASSERT_GT(after1000, 0);
  EXPECT_LE(after20000, after1000 + 64) << "KiB after 1000 requests: " << after1000;
  // The size itself (a target of the camera's budget, which the program's
  // code pages dominate) is measured and reported by bench/run.
  std::fprintf(stderr, "responder resident after 20000 requests: %ld KiB\n", after20000);
}

}  // namespace
