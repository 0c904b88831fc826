// The subscription reference address built from the server variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/events/address.h"

namespace {

constexpr const char kFallback[] = "http://127.0.0.1/onvif/device_service";

TEST(SubscriptionAddress, BuiltOnlyFromCheckedVariables) {
  const std::string label64(64, 'a'), host35(35, 'h'), host36(36, 'h');
  struct Case {
    const char* addr;
    const char* port;
    const char* name;
    std::string expected;
  } cases[] = {
      {"192.168.1.20", "8080", "cam.example", "http://192.168.1.20:8080/onvif/device_service"},
      {"192.168.1.20", "80", nullptr, "http://192.168.1.20/onvif/device_service"},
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
    char out[64];
    std::memset(out, 'X', sizeof out);
    events::subscriptionaddress(c.addr, c.port, c.name, out, sizeof out);
    EXPECT_EQ(std::string(out), c.expected) << (c.addr ? c.addr : "-") << " " << (c.port ? c.port : "-") << " "
                                            << (c.name ? c.name : "-");
  }
}

}  // namespace
