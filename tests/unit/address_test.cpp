// The device's addresses as a request names them (cgi/address.h): the
// scheme and port follow HTTPS and SERVER_PORT; nothing unchecked is copied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgi/address.h"

namespace {

constexpr const char kFallback[] = "http://127.0.0.1/onvif/device_service";
constexpr const char kTlsFallback[] = "https://127.0.0.1/onvif/device_service";

std::string requested(const cgi::Origin& o, std::size_t cap = 64) {
  char out[256];
  std::memset(out, 'X', sizeof out);
  int n = cgi::requestaddress(o, cgi::kServicePath, out, cap);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  return out;
}

TEST(RequestAddress, BuiltOnlyFromCheckedVariables) {
  const std::string label64(64, 'a'), host35(35, 'h'), host36(36, 'h');
  struct Case {
    const char* addr;
    const char* port;
    const char* name;
    std::string expected;
  } cases[] = {
      {"192.168.1.20", "8080", "cam.example", "http://192.168.1.20:8080/onvif/device_service"},
      {"192.168.1.20", "80", nullptr, "http://192.168.1.20/onvif/device_service"},
      {"192.168.1.20", "443", nullptr, "http://192.168.1.20:443/onvif/device_service"},
      {"::1", "65535", nullptr, "http://[::1]:65535/onvif/device_service"},
      {"::ffff:10.0.0.1", "80", nullptr, "http://[::ffff:10.0.0.1]/onvif/device_service"},
      // Not plain literals: SERVER_NAME, or the fallback without one.
      {"192.168.1.020", "80", "cam.example", "http://cam.example/onvif/device_service"},
      {"256.1.1.1", "80", nullptr, kFallback},
      {"10.0.0.1 ", "80", nullptr, kFallback},
      {"fe80::1%eth0", "80", nullptr, kFallback},
      {"", "80", nullptr, kFallback},
      // Host names: letters, digits, inner hyphens, labels of at most 63.
      {nullptr, "80", "Cam-1.Lab9", "http://Cam-1.Lab9/onvif/device_service"},
      {nullptr, "80", "-cam.example", kFallback},
      {nullptr, "80", "cam-.example", kFallback},
      {nullptr, "80", "cam..example", kFallback},
      {nullptr, "80", "cam.example.", kFallback},
      {nullptr, "80", "cam_1.example", kFallback},
      {nullptr, "80", "cam.example:81", kFallback},
      {nullptr, "80", label64.c_str(), kFallback},
      // The result must fit 63 characters: 35 characters of host fit, 36 not.
      {nullptr, "80", host35.c_str(), "http://" + host35 + "/onvif/device_service"},
      {nullptr, "80", host36.c_str(), kFallback},
      // Ports: plain decimal 1 to 65535.
      {"10.0.0.1", "0", "cam", kFallback},
      {"10.0.0.1", "65536", "cam", kFallback},
      {"10.0.0.1", "080", "cam", kFallback},
      {"10.0.0.1", "+80", "cam", kFallback},
      {"10.0.0.1", "", "cam", kFallback},
      {"10.0.0.1", nullptr, "cam", kFallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requested(cgi::Origin{false, c.port, c.addr, c.name}), c.expected)
        << (c.addr ? c.addr : "-") << " " << (c.port ? c.port : "-") << " " << (c.name ? c.name : "-");
  }
}

TEST(RequestAddress, OverTlsHttpsAndItsDefaultPort) {
  EXPECT_EQ(requested({true, "8443", "127.0.0.1", nullptr}), "https://127.0.0.1:8443/onvif/device_service");
  EXPECT_EQ(requested({true, "443", "10.0.0.1", nullptr}), "https://10.0.0.1/onvif/device_service");
  EXPECT_EQ(requested({true, "80", "10.0.0.1", nullptr}), "https://10.0.0.1:80/onvif/device_service");
  EXPECT_EQ(requested({true, "443", "::1", nullptr}), "https://[::1]/onvif/device_service");
  EXPECT_EQ(requested({true, "08443", "10.0.0.1", nullptr}), kTlsFallback);
  // One character more than plain HTTP: 34 characters of host fit in 63.
  const std::string host34(34, 'h'), host35(35, 'h');
  EXPECT_EQ(requested({true, "443", nullptr, host34.c_str()}), "https://" + host34 + "/onvif/device_service");
  EXPECT_EQ(requested({true, "443", nullptr, host35.c_str()}), kTlsFallback);
}

TEST(RequestAddress, OtherPathsAndNoRoom) {
  char out[16];
  EXPECT_EQ(cgi::requestaddress({false, "80", "10.0.0.1", nullptr}, "", out, sizeof out), 15);
  EXPECT_STREQ(out, "http://10.0.0.1");
  // Neither the address nor the fallback fits: empty, -1.
  EXPECT_EQ(cgi::requestaddress({false, "8080", "10.0.0.1", nullptr}, cgi::kServicePath, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

TEST(DeviceAddress, PlainKeepsTheHostTextTlsTakesTheRequestPort) {
  struct Case {
    bool tls;
    const char* port;
    const char* host;
    const char* expected;
  } cases[] = {
      // Plain requests: the host text as it stands, whatever SERVER_PORT says.
      {false, "8080", "127.0.0.1:8080", "http://127.0.0.1:8080/onvif/device_service"},
      {false, "8443", "192.168.1.10", "http://192.168.1.10/onvif/device_service"},
      {false, nullptr, "", "http:///onvif/device_service"},
      {false, "80", "a<b&c", "http://a<b&c/onvif/device_service"},
      // TLS: the host text's own port gives way to the request's.
      {true, "8443", "127.0.0.1:8080", "https://127.0.0.1:8443/onvif/device_service"},
      {true, "8443", "192.168.1.10", "https://192.168.1.10:8443/onvif/device_service"},
      {true, "443", "cam.example:80", "https://cam.example/onvif/device_service"},
      {true, "8443", "[fe80::1]:8080", "https://[fe80::1]:8443/onvif/device_service"},
      {true, "8443", "[fe80::1]", "https://[fe80::1]:8443/onvif/device_service"},
      // A bare IPv6 literal has no port of its own to lose.
      {true, "443", "fe80::1", "https://fe80::1/onvif/device_service"},
      // No usable SERVER_PORT: the host text as it stands, with https.
      {true, nullptr, "127.0.0.1:8080", "https://127.0.0.1:8080/onvif/device_service"},
      {true, "0443", "127.0.0.1:8080", "https://127.0.0.1:8080/onvif/device_service"},
      // An empty host text (no daemon) stays empty.
      {true, "8443", "", "https:///onvif/device_service"},
  };
  for (const Case& c : cases) {
    char out[cgi::kAddressSize];
    std::memset(out, 'X', sizeof out);
    cgi::deviceaddress(cgi::Origin{c.tls, c.port, nullptr, nullptr}, c.host, cgi::kServicePath, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.tls << " " << (c.port ? c.port : "-") << " " << c.host;
  }
  // A 127-character host text fits kAddressSize with the longest port.
  const std::string host(127, 'h');
  char out[cgi::kAddressSize];
  EXPECT_GT(cgi::deviceaddress({true, "65535", nullptr, nullptr}, host.c_str(), cgi::kServicePath, out, sizeof out), 0);
}

}  // namespace
