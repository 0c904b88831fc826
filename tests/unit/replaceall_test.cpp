#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "soapxml/replaceall.h"

namespace {

TEST(ReplaceAll, Cases) {
  struct Case {
    const char* source;
    const char* pattern;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"abab", "ab", "x", "xx"},
      {"aaa", "aa", "b", "ba"},
      {"no match here", "zz", "y", "no match here"},
      {"ab", "ab", "abab", "abab"},  // the replacement is not searched again
      {"", "a", "b", ""},
      {"<trt:GetProfilesResponse><trt:Profiles x>", "<trt:GetProfilesResponse><trt:Profiles",
       "<trt:GetProfileResponse><trt:Profile", "<trt:GetProfileResponse><trt:Profile x>"},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(soapxml::replaceall(c.source, out, sizeof out, c.pattern, c.replacement), 0);
    EXPECT_STREQ(out, c.result) << c.source;
  }
}

TEST(ReplaceAll, NeverWritesPastTheDestination) {
  char out[8 + 4];
  std::memset(out, '#', sizeof out);
  soapxml::replaceall("aaaa", out, 8, "a", "bbb");
  EXPECT_STREQ(out, "bbbbbbb");
  for (int i = 8; i < 12; ++i) EXPECT_EQ(out[i], '#');
}

}  // namespace
