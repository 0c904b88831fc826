// The operation table: its size, its order and the lookups the order decides.
#include <gtest/gtest.h>

#include <string>

#include "cgi/operations.h"

namespace {

TEST(Operations, LongerNamesFirst) {
  const cgi::Operation* ops = cgi::operations();
  for (std::size_t j = 0; j < cgi::kOperationCount; ++j)
    for (std::size_t i = 0; i < j; ++i)
      EXPECT_EQ(ops[j].name.find(ops[i].name), std::string_view::npos)
          << ops[j].name << " (" << j + 1 << ") stands after " << ops[i].name << " (" << i + 1 << ")";
}

TEST(Operations, TableOrder) {
  const cgi::Operation* ops = cgi::operations();
  struct Row {
    std::size_t number;
    const char* name;
  } rows[] = {{1, "GetScopes"}, {42, "SetDPAddresses"}, {43, "GetAccessPolicy"}, {61, "GetProfiles"},
              {68, "AddVideoAnalytics"}, {77, "GetProfile"},
              // GetVideoEncoderConfigurationOptions stands before
              // GetVideoEncoderConfiguration, which its name holds; the
              // entries after it are one place further on.
              {80, "GetVideoEncoderConfigurationOptions"}, {81, "GetVideoEncoderConfiguration"},
              {110, "GetStreamUri"}, {114, "SetSynchronizationPoint"}, {115, "GetNodes"}, {123, "Stop"},
              {132, "CreatePullPointSubscription"}, {139, "Move"}, {140, "GetServices"},
              {141, "GetServiceCapabilities"}, {142, "Renew"}, {143, "Unsubscribe"}, {144, "Subscribe"},
              {145, "AddConfiguration"}, {152, "GetSerialPorts"}};
  for (const Row& r : rows) EXPECT_EQ(ops[r.number - 1].name, r.name);
  for (std::size_t i = 0; i < cgi::kOperationCount; ++i) EXPECT_NE(ops[i].handler, nullptr) << ops[i].name;
}

TEST(Operations, FirstMatchWins) {
  struct Lookup {
    const char* value;
    const char* found;
  } cases[] = {
      {"<GetVideoSourceConfigurationOptions/>", "GetVideoSourceConfigurationOptions"},
      {"<tptz:GetConfigurations/>", "GetConfigurations"},
      {"<GetMoveOptions/>", "GetMoveOptions"},
      {"<timg:Move/>", "Move"},
      {"<StopMulticastStreaming/>", "StopMulticastStreaming"},
      {"<SetScopes>GetScopes</SetScopes>", "GetScopes"},
      {"<GetProfile/>", "GetProfile"},
  };
  for (const Lookup& c : cases) {
    const cgi::Operation* op = cgi::findoperation(c.value);
    ASSERT_NE(op, nullptr) << c.value;
    EXPECT_EQ(op->name, c.found);
  }
  EXPECT_EQ(cgi::findoperation("<Nothing/>"), nullptr);
}

}  // namespace
