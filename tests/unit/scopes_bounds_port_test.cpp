// The response storage holds the scope and discovery documents whole when
// every received field is at its largest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/device.h"
#include "tests/support/maxrecord.h"

namespace {

using records::RecordOf;

TEST(ScopesBounds, FullRecordsFitWhole) {
  struct Case {
    const char* body;
    std::uint32_t command;
    const records::RecordInfo* record;
    const char* end;
  } cases[] = {
      {"<GetScopes/>", 130, &RecordOf<ONVIF_SCOPES_S>::info, "</tds:GetScopesResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetDPAddresses/>", 56, &RecordOf<ONVIF_DP_ADDRESSES_S>::info,
       "</tds:GetDPAddressesResponse></soap:Body></soap:Envelope>\r\n"},
  };
  for (const Case& c : cases) {
    testsupport::BoundsRun run = testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}});
    ASSERT_EQ(run.error, "");
    ASSERT_GE(run.response.size(), std::strlen(c.end)) << c.body;
    EXPECT_EQ(run.response.substr(run.response.size() - std::strlen(c.end)), c.end) << c.body;
    EXPECT_LT(run.response.size(), cgi::kResponseSize - 1) << c.body;
  }
  // All eight scopes, each with a 63-character item, are listed.
  testsupport::BoundsRun run = testsupport::runwithmaxedrecords("<GetScopes/>", {{130, &RecordOf<ONVIF_SCOPES_S>::info}});
  std::size_t count = 0;
  for (std::size_t at = 0; (at = run.response.find("<tt:ScopeItem>" + std::string(63, 'W') + "</tt:ScopeItem>", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 8u);
}

}  // namespace
