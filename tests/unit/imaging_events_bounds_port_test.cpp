// The response storage holds every imaging and event document whole when
// every received field is at its largest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/events.h"
#include "records/imaging.h"
#include "tests/support/maxrecord.h"

namespace {

using records::RecordOf;

TEST(ImagingEventsBounds, FullRecordsFitWhole) {
  const std::string tail = "</soap:Body></soap:Envelope>\r\n";
  const std::string longtail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
  struct Case {
    std::string body;
    std::uint32_t command;
    const records::RecordInfo* record;
    std::string end;
    cgi::Form form = cgi::Form::specified;
  } cases[] = {
      {"<GetImagingSettings/>", 192, &RecordOf<ONVIF_IMAGING_SETTINGS_S>::info,
       "</tt:ImagingSettings></tds:GetImagingSettingsResponse>" + tail},
      {"<GetOptions/>", 194, &RecordOf<ONVIF_IMAGING_OPTIONS_S>::info,
       "</tt:ImagingOptions></tds:GetOptionsResponse>" + tail},
      {"<GetMoveOptions/>", 196, &RecordOf<ONVIF_IMAGING_MOVE_OPTIONS_S>::info,
       "</tt:MoveOptions></tds:GetMoveOptionsResponse>" + tail},
      {"<GetStatus xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"/>", 198, &RecordOf<ONVIF_IMAGING_STATUS_S>::info,
       "</tt:FocusStatus></tt:Status></tds:GetStatusResponse>" + tail},
      {"<PullMessages/>", 169, &RecordOf<ONVIF_EVENT_MESSAGES_S>::info,
       "</wsnt:NotificationMessage></tev:PullMessagesResponse>" + longtail},
      {"<CreatePullPointSubscription/>", 168, &RecordOf<ONVIF_EVENT_SUBSCRIPTION_S>::info,
       "</tev:CreatePullPointSubscriptionResponse>" + longtail},
      {"<GetEventProperties/>", 171, &RecordOf<ONVIF_EVENT_PROPERTIES_S>::info,
       "</tev:GetEventPropertiesResponse>" + longtail},
      {"<GetImagingSettings/>", 192, &RecordOf<ONVIF_IMAGING_SETTINGS_S>::info,
       "</tt:WhiteBalance></timg:ImagingSettings></timg:GetImagingSettingsResponse>" + tail, cgi::Form::standard},
      {"<GetOptions/>", 194, &RecordOf<ONVIF_IMAGING_OPTIONS_S>::info,
       "</tt:WhiteBalance></timg:ImagingOptions></timg:GetOptionsResponse>" + tail, cgi::Form::standard},
      {"<GetMoveOptions/>", 196, &RecordOf<ONVIF_IMAGING_MOVE_OPTIONS_S>::info,
       "</timg:MoveOptions></timg:GetMoveOptionsResponse>" + tail, cgi::Form::standard},
      {"<GetStatus xmlns=\"http://www.onvif.org/ver20/imaging/wsdl\"/>", 198, &RecordOf<ONVIF_IMAGING_STATUS_S>::info,
       "</tt:FocusStatus20></timg:Status></timg:GetStatusResponse>" + tail, cgi::Form::standard},
  };
  for (const Case& c : cases) {
    testsupport::BoundsRun run = testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}}, c.form);
    ASSERT_EQ(run.error, "");
    ASSERT_GE(run.response.size(), c.end.size()) << c.body;
    EXPECT_EQ(run.response.substr(run.response.size() - c.end.size()), c.end) << c.body;
    EXPECT_LT(run.response.size(), cgi::kResponseSize - 1) << c.body;
  }
}

TEST(ImagingEventsBounds, EventPropertiesHaveTheirFullLength) {
  testsupport::BoundsRun run =
      testsupport::runwithmaxedrecords("<GetEventProperties/>", {{171, &RecordOf<ONVIF_EVENT_PROPERTIES_S>::info}});
  ASSERT_EQ(run.error, "");
  // Longer than the 5120 bytes a request text holds, and whole.
  EXPECT_EQ(run.response.size(), 5559u);
  EXPECT_EQ(run.response.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope", 0), 0u);
}

TEST(ImagingEventsBounds, MaxedOptionsPrintEveryField) {
  testsupport::BoundsRun run =
      testsupport::runwithmaxedrecords("<GetOptions/>", {{194, &RecordOf<ONVIF_IMAGING_OPTIONS_S>::info}});
  ASSERT_EQ(run.error, "");
  // Eight texts of 63 characters (the token and seven mode lists) and 20
  // ranges.
  std::size_t texts = 0, mins = 0;
  for (std::size_t at = 0; (at = run.response.find(std::string(63, 'W'), at)) != std::string::npos; at += 63) ++texts;
  for (std::size_t at = 0; (at = run.response.find("<tt:Min>-2147483648</tt:Min>", at)) != std::string::npos; ++at)
    ++mins;
  EXPECT_EQ(texts, 8u);
  EXPECT_EQ(mins, 20u);
}

}  // namespace
