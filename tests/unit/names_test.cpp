// Host names and IPv4 addresses as the standard form's requests must give
// them.
#include <gtest/gtest.h>

#include <string>

#include "services/device/names.h"

namespace {

TEST(Names, HostNames) {
  const std::string label63(63, 'a'), label64(64, 'a');
  // 253 characters: four labels of 62 and one of 1, with four dots.
  const std::string longest = std::string(62, 'a') + "." + std::string(62, 'b') + "." + std::string(62, 'c') + "." +
                              std::string(62, 'd') + ".e";
  struct Case {
    const char* what;
    std::string name;
    bool ok;
  } cases[] = {
      {"a plain name", "ipc-2000", true},
      {"dotted, digits first", "2cam.north-1.example", true},
      {"one character", "a", true},
      {"a label of 63", label63, true},
      {"253 characters", longest, true},
      {"empty", "", false},
      {"underscore and bangs", "bad_name!!", false},
      {"a label of 64", label64, false},
      {"254 characters", longest + "f", false},
      {"leading hyphen", "-cam", false},
      {"trailing hyphen", "cam-", false},
      {"hyphen before a dot", "cam-.example", false},
      {"empty label", "cam..example", false},
      {"leading dot", ".cam", false},
      {"trailing dot", "cam.", false},
      {"a blank", "my cam", false},
      {"a byte above 127", "cam\xc3\xa9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(device::ishostname(c.name), c.ok) << c.what << ": " << c.name;
}

TEST(Names, IPv4Addresses) {
  struct Case {
    const char* address;
    bool ok;
  } cases[] = {
      {"10.0.0.9", true},       {"255.255.255.255", true}, {"0.0.0.0", true},     {"010.1.1.1", true},
      {"10.0.0.256", false},    {"10.0.0", false},         {"10.0.0.1.2", false}, {"10..0.1", false},
      {"10.0.0.", false},       {".10.0.0", false},        {"1000.0.0.1", false}, {"a.b.c.d", false},
      {"-1.0.0.1", false},      {"", false},               {"10.0.0.1 ", false},  {"0001.0.0.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(device::isipv4address(c.address), c.ok) << c.address;
}

}  // namespace
