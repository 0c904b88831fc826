// The response storage holds every PTZ document whole when every received
// field is at its largest, and the lists stop at the last entry that fits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/ptz.h"
#include "tests/support/maxrecord.h"

namespace {

using records::RecordOf;

bool endswith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(PtzBounds, SingleDocumentsFitWhole) {
  struct Case {
    const char* body;
    std::uint32_t command;
    const records::RecordInfo* record;
    const char* end;
    cgi::Form form = cgi::Form::specified;
  } cases[] = {
      {"<GetConfiguration><NodeToken>n</NodeToken></GetConfiguration>", 145,
       &RecordOf<ONVIF_PTZ_CONFIGURATION_S>::info,
       "</tt:PTZConfigurations></tds:GetConfigurationResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetConfigurationOptions><ConfigurationToken>c</ConfigurationToken></GetConfigurationOptions>", 146,
       &RecordOf<ONVIF_PTZ_CONFIGURATION_OPTIONS_S>::info,
       "</tt:PTZConfigurationOptions></tds:GetConfigurationOptionsResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetStatus/>", 152, &RecordOf<ONVIF_PTZ_STATUS_S>::info,
       "</tt:PTZStatus></tds:GetStatusResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetConfiguration><NodeToken>n</NodeToken></GetConfiguration>", 145,
       &RecordOf<ONVIF_PTZ_CONFIGURATION_S>::info,
       "</tptz:PTZConfiguration></tptz:GetConfigurationResponse></soap:Body></soap:Envelope>\r\n",
       cgi::Form::standard},
      {"<GetConfigurationOptions><ConfigurationToken>c</ConfigurationToken></GetConfigurationOptions>", 146,
       &RecordOf<ONVIF_PTZ_CONFIGURATION_OPTIONS_S>::info,
       "</tptz:PTZConfigurationOptions></tptz:GetConfigurationOptionsResponse></soap:Body></soap:Envelope>\r\n",
       cgi::Form::standard},
      {"<GetStatus/>", 152, &RecordOf<ONVIF_PTZ_STATUS_S>::info,
       "</tptz:PTZStatus></tptz:GetStatusResponse></soap:Body></soap:Envelope>\r\n", cgi::Form::standard},
  };
  for (const Case& c : cases) {
    testsupport::BoundsRun run = testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}}, c.form);
    ASSERT_EQ(run.error, "");
    EXPECT_NE(run.outcome, cgi::Outcome::fail) << c.body;
    EXPECT_TRUE(endswith(run.response, c.end)) << c.body << "\n" << run.response;
    EXPECT_LT(run.response.size(), cgi::kResponseSize) << c.body;
    // Every maxed text is printed whole: 127 or 63 characters of W.
    EXPECT_NE(run.response.find(">" + std::string(63, 'W') + "<"), std::string::npos) << c.body;
  }
}

// A daemon that lists maxed entries without end: the list stops at the last
// whole fragment that fits (or after 64), and the document is whole.
TEST(PtzBounds, ListsStopAtTheLastWholeEntry) {
  struct Case {
    const char* body;
    std::uint32_t command;
    const records::RecordInfo* record;
    const char* open;   // start of one entry
    const char* close;  // its end
    const char* end;
    cgi::Form form = cgi::Form::specified;
  } cases[] = {
      {"<GetNodes><NodeToken>n</NodeToken><NodeName>m</NodeName></GetNodes>", 144, &RecordOf<ONVIF_PTZ_NODE_S>::info,
       "<tt:PTZNode ", "</tt:PTZNode>", "</tt:PTZNode></tds:GetNodesResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetConfigurations/>", 145, &RecordOf<ONVIF_PTZ_CONFIGURATION_S>::info, "<tt:PTZConfigurations ",
       "</tt:PTZConfigurations>",
       "</tt:PTZConfigurations></tds:GetConfigurationsResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetPresets/>", 154, &RecordOf<ONVIF_PTZ_PRESET_S>::info, "<tt:PTZPreset ", "</tt:PTZPreset>",
       "</tt:PTZPreset></tds:GetPresetsResponse></soap:Body></soap:Envelope>\r\n"},
      {"<GetNodes><NodeToken>n</NodeToken><NodeName>m</NodeName></GetNodes>", 144, &RecordOf<ONVIF_PTZ_NODE_S>::info,
       "<tptz:PTZNode ", "</tptz:PTZNode>",
       "</tptz:PTZNode></tptz:GetNodesResponse></soap:Body></soap:Envelope>\r\n", cgi::Form::standard},
      {"<GetConfigurations/>", 145, &RecordOf<ONVIF_PTZ_CONFIGURATION_S>::info, "<tptz:PTZConfiguration ",
       "</tptz:PTZConfiguration>",
       "</tptz:PTZConfiguration></tptz:GetConfigurationsResponse></soap:Body></soap:Envelope>\r\n",
       cgi::Form::standard},
      {"<GetPresets/>", 154, &RecordOf<ONVIF_PTZ_PRESET_S>::info, "<tptz:Preset ", "</tptz:Preset>",
       "</tptz:Preset></tptz:GetPresetsResponse></soap:Body></soap:Envelope>\r\n", cgi::Form::standard},
  };
  for (const Case& c : cases) {
    testsupport::BoundsRun run = testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}}, c.form);
    ASSERT_EQ(run.error, "");
    EXPECT_NE(run.outcome, cgi::Outcome::fail) << c.body;
    ASSERT_TRUE(endswith(run.response, c.end)) << c.body;
    std::size_t first = run.response.find(c.open);
    ASSERT_NE(first, std::string::npos);
    std::size_t entry = run.response.find(c.close, first) + std::strlen(c.close) - first;
    std::size_t count = 0;
    for (std::size_t at = first; (at = run.response.find(c.open, at)) != std::string::npos; at += entry) ++count;
    EXPECT_GE(count, 1u) << c.body;
    EXPECT_LE(count, static_cast<std::size_t>(cgi::kMaxListEntries)) << c.body;
    EXPECT_LT(run.response.size(), cgi::kResponseSize) << c.body;
    // One more entry would not have fitted, unless the 64 entries were reached.
    if (count < static_cast<std::size_t>(cgi::kMaxListEntries)) {
      EXPECT_GE(run.response.size() + entry, cgi::kResponseSize) << c.body << ": " << count << " entries";
    }
  }
}

}  // namespace
