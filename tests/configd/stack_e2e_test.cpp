// The whole stack through real HTTP: lighttpd on a free loopback port runs
// the CGI, the CGI talks to configd on 127.0.0.1:7654.
//
// Each check is a list of SOAP requests with the texts their responses must
// hold.  A check whose operation still answers the default fault (its
// handler is not built yet) is skipped, with a message saying which.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/configd/fixture.h"

extern char** environ;

namespace configdtest {
namespace {

// What a placeholder handler answers: the default fault.
constexpr const char kDefaultFault[] = "Temporary don't support!";

struct HttpResponse {
  int status = 0;
  std::string headers;
  std::string body;
};

// One HTTP/1.1 request to 127.0.0.1:port, read to the server's close.
HttpResponse post(int port, const std::string& body) {
  HttpResponse r;
  const int fd = connectloopback(port);
  if (fd < 0) return r;
  const std::string request = "POST /onvif/device_service HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string all;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t end = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
  r.status = std::atoi(all.c_str() + 9);
  r.headers = all.substr(0, end);
  r.body = all.substr(end + 4);
  return r;
}

std::string envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
         " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
         " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
         "<s:Body>" +
         body + "</s:Body></s:Envelope>";
}

class Stack : public ConfigdTest {
 protected:
  // The answer form lighttpd asks for (ONVIF_FORM).
  virtual const char* form() const { return "specified"; }

  // lighttpd, started by this test without server.username, runs the CGI as
  // the test's own user: the uid configd serves.
  std::vector<std::string> arguments() const override {
    return {"--advertise", "127.0.0.1:" + std::to_string(port_), "--allow-uid", std::to_string(getuid())};
  }

  void SetUp() override {
    port_ = freeport();
    ASSERT_GT(port_, 0);
    ConfigdTest::SetUp();
    if (HasFatalFailure()) return;
    std::string endpoint = readfile(LIGHTTPD_ENDPOINT_TEMPLATE);
    ASSERT_NE(endpoint.find("@CGI@"), std::string::npos) << LIGHTTPD_ENDPOINT_TEMPLATE;
    writefile(dir_.file("onvif-cgi.conf"), replaceall(endpoint, "@CGI@", DEVICE_SERVICE_BINARY));
    std::string conf = readfile(LIGHTTPD_TEMPLATE);
    ASSERT_NE(conf.find("@ENDPOINT@"), std::string::npos) << LIGHTTPD_TEMPLATE;
    ASSERT_EQ(mkdir(dir_.file("www").c_str(), 0755), 0);
    conf = replaceall(conf, "@BIND@", "127.0.0.1");
    conf = replaceall(conf, "@PORT@", std::to_string(port_));
    conf = replaceall(conf, "@ENDPOINT@", dir_.file("onvif-cgi.conf"));
    conf = replaceall(conf, "@DOCROOT@", dir_.file("www"));
    conf = replaceall(conf, "@ERRORLOG@", dir_.file("lighttpd-error.log"));
    conf = replaceall(conf, "@BREAKAGELOG@", dir_.file("cgi.log"));
    conf = replaceall(conf, "@FORM@", form());
    writefile(dir_.file("lighttpd.conf"), conf);

    std::string binary = "/usr/sbin/lighttpd";
    ASSERT_EQ(access(binary.c_str(), X_OK), 0) << "lighttpd is not installed (make deps)";
    std::vector<std::string> args = {binary, "-D", "-f", dir_.file("lighttpd.conf")};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir_.file("lighttpd.out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir_.file("lighttpd.out").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(posix_spawn(&lighttpd_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 1000; ++i) {
      const int fd = connectloopback(port_);
      if (fd >= 0) {
        close(fd);
        return;
      }
      int status = 0;
      ASSERT_NE(waitpid(lighttpd_, &status, WNOHANG), lighttpd_)
          << "lighttpd ended: " << readfile(dir_.file("lighttpd.out")) << readfile(dir_.file("lighttpd-error.log"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "lighttpd does not accept connections on port " << port_;
  }

  void TearDown() override {
    if (lighttpd_ > 0) {
      ::kill(lighttpd_, SIGTERM);
      int status = 0;
      waitpid(lighttpd_, &status, 0);
    }
    ConfigdTest::TearDown();
  }

  struct Step {
    std::string operation;  // the SOAP body
    std::vector<std::string> expect;
  };

  // Runs the steps in order; the default fault is never an answer here.
  void check(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.operation);
      const HttpResponse r = post(port_, envelope(step.operation));
      ASSERT_EQ(r.status, 200) << r.headers << r.body;
      EXPECT_EQ(r.body.find(kDefaultFault), std::string::npos) << "the default fault\n" << r.body;
      for (const std::string& e : step.expect) EXPECT_NE(r.body.find(e), std::string::npos) << e << "\n" << r.body;
    }
  }

  int port_ = -1;
  pid_t lighttpd_ = -1;
};

TEST_F(Stack, ScopesAreListedAndAdded) {
  check({
      {"<tds:GetScopes/>",
       {"<tds:GetScopesResponse>", "<tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/Profile/Streaming"}},
      {"<tds:AddScopes><tds:ScopeItem>onvif://www.onvif.org/location/city/Lund</tds:ScopeItem></tds:AddScopes>",
       {"<tds:AddScopesResponse></tds:AddScopesResponse>"}},
      {"<tds:GetScopes/>",
       {"<tt:ScopeDef>Configurable</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/location/city/Lund</tt:ScopeItem>"}},
  });
}

TEST_F(Stack, TheWebServerRefusesOversizedRequests) {
  const HttpResponse r = post(port_, std::string(100 * 1024, 'a'));
  EXPECT_EQ(r.status, 413);
}

TEST_F(Stack, DeviceInformation) {
  check({{"<tds:GetDeviceInformation/>",
          {"<tds:Manufacturer>Configd Cameras</tds:Manufacturer>", "<tds:Model>IPC-2000</tds:Model>",
           "<tds:FirmwareVersion>2.4.1</tds:FirmwareVersion>"}}});
}

TEST_F(Stack, CapabilitiesNameTheStack) {
  check({{"<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>",
          {"http://127.0.0.1:" + std::to_string(port_) + "/onvif/device_service"}}});
}

// With the daemon gone the answer is the unavailable fault, and the CGI's
// line naming the call that failed is in the template's breakage log.
TEST_F(Stack, AnUnreachableDaemonIsNamedInTheBreakageLog) {
  ASSERT_EQ(daemon_.stop(), 0) << log();
  const HttpResponse r = post(port_, envelope("<tds:GetDeviceInformation/>"));
  EXPECT_NE(r.body.find("Configuration service unavailable"), std::string::npos) << r.body;
  EXPECT_NE(readfile(dir_.file("cgi.log"))
                .find("device_service: KV_GetDeviceInformation (command 40): the configuration daemon on "
                      "127.0.0.1:7654 cannot be reached (Connection refused)"),
            std::string::npos)
      << readfile(dir_.file("cgi.log"));
}

TEST_F(Stack, TwoFilledProfiles) {
  check({{"<trt:GetProfiles/>",
          {"<trt:Profiles token=\"Profile_1\"", "<trt:Profiles token=\"Profile_2\"", "<tt:Encoding>H264</tt:Encoding>",
           "<tt:Width>1920</tt:Width><tt:Height>1080</tt:Height>", "<tt:Width>640</tt:Width><tt:Height>360</tt:Height>"}}});
}

TEST_F(Stack, StreamUri) {
  check({{"<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP"
          "</tt:Protocol></tt:Transport></trt:StreamSetup><trt:ProfileToken>Profile_1</trt:ProfileToken>"
          "</trt:GetStreamUri>",
          {"<tt:Uri>rtsp://127.0.0.1:554/live/main</tt:Uri>"}}});
}

TEST_F(Stack, HostnameIsSetAndRead) {
  check({{"<tds:SetHostname><tds:Name>e2e-camera</tds:Name></tds:SetHostname>", {"<tds:SetHostnameResponse>"}},
         {"<tds:GetHostname/>", {"<tt:Name>e2e-camera</tt:Name>"}}});
}

TEST_F(Stack, ProfileIsCreatedAndRead) {
  check({{"<trt:CreateProfile><trt:Name>EndToEnd</trt:Name><trt:Token>E2E</trt:Token></trt:CreateProfile>",
          {"<trt:CreateProfileResponse><trt:Profile token=\"E2E\""}},
         {"<trt:GetProfile><trt:ProfileToken>E2E</trt:ProfileToken></trt:GetProfile>",
          {"<trt:GetProfileResponse><trt:Profile token=\"E2E\"", "<tt:Name>EndToEnd</tt:Name>"}}});
}

TEST_F(Stack, PtzMovesAndReportsItsPosition) {
  check({{"<tptz:AbsoluteMove><tptz:ProfileToken>Profile_1</tptz:ProfileToken><tptz:Destination>"
          "<tt:PanTilt x=\"1\" y=\"-1\"></tt:PanTilt><tt:Zoom x=\"1\"></tt:Zoom></tptz:Destination></tptz:AbsoluteMove>",
          {"<tds:AbsoluteMoveResponse></tds:AbsoluteMoveResponse>"}},
         {"<tptz:GetStatus><tptz:ProfileToken>Profile_1</tptz:ProfileToken></tptz:GetStatus>",
          {"<tt:PanTilt><tt:x>1</tt:x><tt:y>-1</tt:y>", "<tt:Zoom><tt:x>1</tt:x>", "<tt:MoveStatus><tt:PanTilt>IDLE"}}});
}

// The number after "key": in configd's state file (its first occurrence:
// the video source's imaging settings come before the imaging options).
std::string statevalue(const std::string& state, const std::string& key) {
  const std::string at = "\"" + key + "\": ";
  const std::size_t p = state.find(at);
  if (p == std::string::npos) return "(missing)";
  const std::size_t from = p + at.size();
  return state.substr(from, state.find_first_of(",\n}", from) - from);
}

// An IR switch sends IrCutFilter alone: configd changes it and keeps every
// other setting of the source.
void irswitchalone(const std::function<void(const std::string&)>& post, const std::function<std::string()>& state) {
  const std::string before = state();
  post("<timg:SetImagingSettings xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\">"
       "<timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken><timg:ImagingSettings>"
       "<tt:IrCutFilter>ON</tt:IrCutFilter></timg:ImagingSettings></timg:SetImagingSettings>");
  const std::string after = state();
  EXPECT_EQ(statevalue(before, "IrCutFilter"), "\"AUTO\"");
  EXPECT_EQ(statevalue(after, "IrCutFilter"), "\"ON\"");
  for (const char* key : {"Brightness", "ColorSaturation", "Contrast", "Sharpness", "BacklightCompensation.Mode",
                          "Exposure.Mode", "Exposure.ExposureTime", "Exposure.Window.bottom", "Focus.AutoFocusMode",
                          "Focus.NearLimit", "WideDynamicRange.Mode", "WhiteBalance.Mode", "WhiteBalance.CrGain"})
  {
    EXPECT_NE(statevalue(before, key), "(missing)") << key;
    EXPECT_EQ(statevalue(after, key), statevalue(before, key)) << key;
  }
}

TEST_F(Stack, TheIrSwitchAloneKeepsTheOtherSettings) {
  irswitchalone(
      [this](const std::string& body) { check({{body, {"<tds:SetImagingSettingsResponse>"}}}); },
      [this] { return state(); });
}

class StandardStack : public Stack {
 protected:
  const char* form() const override { return "standard"; }

  // The value of attribute name in the first start tag of element after
  // from in body; NAN when there is none.
  static double attribute(const std::string& body, std::size_t from, const std::string& element,
                          const std::string& name) {
    const std::size_t tag = body.find("<" + element + " ", from);
    if (tag == std::string::npos) return NAN;
    const std::size_t end = body.find('>', tag);
    const std::size_t at = body.find(" " + name + "=\"", tag);
    if (at == std::string::npos || at > end) return NAN;
    return std::strtod(body.c_str() + at + name.size() + 3, nullptr);
  }

  struct Position {
    double x, y, zoom;
  };
  Position status() {
    const HttpResponse r = post(port_, envelope("<tptz:GetStatus><tptz:ProfileToken>Profile_1</tptz:ProfileToken></tptz:GetStatus>"));
    EXPECT_EQ(r.status, 200) << r.body;
    const std::size_t at = r.body.find("<tt:Position>");
    EXPECT_NE(at, std::string::npos) << r.body;
    if (at == std::string::npos) return {NAN, NAN, NAN};
    return {attribute(r.body, at, "tt:PanTilt", "x"), attribute(r.body, at, "tt:PanTilt", "y"),
            attribute(r.body, at, "tt:Zoom", "x")};
  }
};

// Generic xs:float moves read back by GetStatus: pan and tilt to within
// 0.002, the zoom to within half of configd's zoom unit (a hundredth).
TEST_F(StandardStack, FractionalMovesReadBack) {
  constexpr double kPanTilt = 0.002, kZoom = 0.005;
  struct Case {
    const char* what;
    std::string body;
    Position expected;
  };
  const std::string absolute = "<tptz:AbsoluteMove><tptz:ProfileToken>Profile_1</tptz:ProfileToken><tptz:Position>";
  const std::string relative = "<tptz:RelativeMove><tptz:ProfileToken>Profile_1</tptz:ProfileToken><tptz:Translation>";
  const Case cases[] = {
      {"absolute 0.5 -0.5 0.25",
       absolute + "<tt:PanTilt x=\"0.5\" y=\"-0.5\"/><tt:Zoom x=\"0.25\"/></tptz:Position></tptz:AbsoluteMove>",
       {0.5, -0.5, 0.25}},
      {"relative 0.1 0.1: a tenth",
       relative + "<tt:PanTilt x=\"0.1\" y=\"0.1\"/></tptz:Translation></tptz:RelativeMove>", {0.6, -0.4, 0.25}},
      {"relative zoom -0.05", relative + "<tt:Zoom x=\"-0.05\"/></tptz:Translation></tptz:RelativeMove>",
       {0.6, -0.4, 0.2}},
      {"absolute 0.1234 -0.9876 0.777, in xs:float's exponent form too",
       absolute + "<tt:PanTilt x=\"1.234E-1\" y=\"-0.9876\"/><tt:Zoom x=\"0.777\"/></tptz:Position></tptz:AbsoluteMove>",
       {0.1234, -0.9876, 0.777}},
      {"relative beyond the range stops at its end",
       relative + "<tt:PanTilt x=\"1\" y=\"-1\"/></tptz:Translation></tptz:RelativeMove>", {1, -1, 0.777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpResponse r = post(port_, envelope(c.body));
    ASSERT_EQ(r.status, 200) << r.body;
    const Position p = status();
    EXPECT_NEAR(p.x, c.expected.x, kPanTilt);
    EXPECT_NEAR(p.y, c.expected.y, kPanTilt);
    EXPECT_NEAR(p.zoom, c.expected.zoom, kZoom);
  }
}

TEST_F(StandardStack, TheIrSwitchAloneKeepsTheOtherSettings) {
  irswitchalone(
      [this](const std::string& body) {
        const HttpResponse r = post(port_, envelope(body));
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_NE(r.body.find("<timg:SetImagingSettingsResponse>"), std::string::npos) << r.body;
      },
      [this] { return state(); });
}

}  // namespace
}  // namespace configdtest
