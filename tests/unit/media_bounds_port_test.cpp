// The response storage holds every media document whole when every received
// field is at its largest, and the lists stop at the last whole entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/media.h"
#include "tests/support/maxrecord.h"

namespace {

using records::RecordOf;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

const std::string kFull(63, 'W');
constexpr const char kEnd[] = "</soap:Body></soap:Envelope>\r\n";

struct Case {
  const char* body;
  std::uint32_t command;
  const records::RecordInfo* record;
  const char* element;  // the response element, whose end tag precedes the envelope's end
  cgi::Form form = cgi::Form::specified;
};

const Case kSingles[] = {
    {"<GetProfiles/>", 96, &RecordOf<ONVIF_PROFILES_S>::info, "trt:GetProfilesResponse"},
    {"<GetProfile><ProfileToken>p</ProfileToken></GetProfile>", 98, &RecordOf<ONVIF_PROFILES_S>::info,
     "trt:GetProfileResponse"},
    {"<CreateProfile><Name>n</Name><Token>t</Token></CreateProfile>", 97, &RecordOf<ONVIF_PROFILES_S>::info,
     "trt:CreateProfileResponse"},
    {"<GetVideoSources/>", 199, &RecordOf<ONVIF_VIDEO_SOURCE_S>::info, "tds:GetVideoSourcesResponse"},
    {"<GetVideoSourceConfiguration/>", 200, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>::info,
     "trt:GetVideoSourceConfigurationResponse"},
    {"<GetVideoSourceConfigurationOptions/>", 203, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S>::info,
     "trt:GetVideoSourceConfigurationOptionsResponse"},
    {"<GetVideoEncoderConfiguration><ConfigurationToken>c</ConfigurationToken></GetVideoEncoderConfiguration>", 104,
     &RecordOf<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>::info, "trt:GetVideoEncoderConfigurationResponse"},
    {"<GetCompatibleVideoEncoderConfigurations/>", 204, &RecordOf<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>::info,
     "trt:GetCompatibleVideoEncoderConfigurationsResponse"},
    {"<GetAudioSources/>", 176, &RecordOf<ONVIF_AUDIO_SOURCE_S>::info, "trt:GetAudioSourcesResponse"},
    {"<GetAudioSourceConfiguration/>", 177, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>::info,
     "trt:GetAudioSourceConfigurationResponse"},
    {"<GetCompatibleAudioSourceConfigurations/>", 177, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>::info,
     "trt:GetCompatibleAudioSourceConfigurationsResponse"},
    {"<GetAudioSourceConfigurationOptions/>", 178, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S>::info,
     "trt:GetAudioSourceConfigurationOptionsResponse"},
    {"<GetAudioEncoderConfiguration/>", 180, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>::info,
     "trt:GetAudioEncoderConfigurationResponse"},
    {"<GetCompatibleAudioEncoderConfigurations/>", 180, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>::info,
     "trt:GetCompatibleAudioEncoderConfigurationsResponse"},
    {"<GetAudioEncoderConfigurationOptions/>", 182, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S>::info,
     "trt:GetAudioEncoderConfigurationOptionsResponse"},
    {"<GetStreamUri/>", 116, &RecordOf<ONVIF_STREAM_URI_S>::info, "trt:GetStreamUriResponse"},
};

// The same documents in the standard form.
constexpr cgi::Form kStandard = cgi::Form::standard;
const Case kStandardSingles[] = {
    {"<GetProfiles/>", 96, &RecordOf<ONVIF_PROFILES_S>::info, "trt:GetProfilesResponse", kStandard},
    {"<GetProfile><ProfileToken>p</ProfileToken></GetProfile>", 98, &RecordOf<ONVIF_PROFILES_S>::info,
     "trt:GetProfileResponse", kStandard},
    {"<CreateProfile><Name>n</Name><Token>t</Token></CreateProfile>", 97, &RecordOf<ONVIF_PROFILES_S>::info,
     "trt:CreateProfileResponse", kStandard},
    {"<GetVideoSources/>", 199, &RecordOf<ONVIF_VIDEO_SOURCE_S>::info, "trt:GetVideoSourcesResponse", kStandard},
    {"<GetVideoSourceConfiguration/>", 200, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>::info,
     "trt:GetVideoSourceConfigurationResponse", kStandard},
    {"<GetVideoSourceConfigurationOptions/>", 203, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S>::info,
     "trt:GetVideoSourceConfigurationOptionsResponse", kStandard},
    {"<GetVideoEncoderConfiguration><ConfigurationToken>c</ConfigurationToken></GetVideoEncoderConfiguration>", 104,
     &RecordOf<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>::info, "trt:GetVideoEncoderConfigurationResponse", kStandard},
    {"<GetCompatibleVideoEncoderConfigurations/>", 204, &RecordOf<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>::info,
     "trt:GetCompatibleVideoEncoderConfigurationsResponse", kStandard},
    {"<GetAudioSources/>", 176, &RecordOf<ONVIF_AUDIO_SOURCE_S>::info, "trt:GetAudioSourcesResponse", kStandard},
    {"<GetAudioSourceConfiguration/>", 177, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>::info,
     "trt:GetAudioSourceConfigurationResponse", kStandard},
    {"<GetCompatibleAudioSourceConfigurations/>", 177, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>::info,
     "trt:GetCompatibleAudioSourceConfigurationsResponse", kStandard},
    {"<GetAudioSourceConfigurationOptions/>", 178, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S>::info,
     "trt:GetAudioSourceConfigurationOptionsResponse", kStandard},
    {"<GetAudioEncoderConfiguration/>", 180, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>::info,
     "trt:GetAudioEncoderConfigurationResponse", kStandard},
    {"<GetCompatibleAudioEncoderConfigurations/>", 180, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>::info,
     "trt:GetCompatibleAudioEncoderConfigurationsResponse", kStandard},
    {"<GetAudioEncoderConfigurationOptions/>", 182, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S>::info,
     "trt:GetAudioEncoderConfigurationOptionsResponse", kStandard},
};

testsupport::BoundsRun run(const Case& c) {
  return testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}}, c.form);
}

void expectwhole(const testsupport::BoundsRun& run, const Case& c) {
  const std::string end = std::string("</") + c.element + ">" + kEnd;
  ASSERT_GE(run.response.size(), end.size()) << c.body;
  EXPECT_EQ(run.response.substr(run.response.size() - end.size()), end) << c.body;
  EXPECT_LT(run.response.size(), cgi::kResponseSize - 1) << c.body;
}

TEST(MediaBounds, SingleDocumentsFitWhole) {
  std::vector<const Case*> cases;
  for (const Case& c : kSingles) cases.push_back(&c);
  for (const Case& c : kStandardSingles) cases.push_back(&c);
  for (const Case* c : cases) {
    testsupport::BoundsRun r = run(*c);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.outcome, cgi::Outcome::respond) << c->body;
    expectwhole(r, *c);
    // Every maxed text is printed whole.
    EXPECT_NE(r.response.find(kFull), std::string::npos) << c->body;
  }
}

TEST(MediaBounds, TwoMaxedProfilesAreBothWhole) {
  testsupport::BoundsRun r = run(kSingles[0]);
  ASSERT_EQ(r.error, "");
  expectwhole(r, kSingles[0]);
  EXPECT_EQ(count(r.response, "<trt:Profiles token=\"" + kFull + "\">"), 2u);
  EXPECT_EQ(count(r.response, "</trt:Profiles>"), 2u);
  EXPECT_EQ(count(r.response, "<tt:SessionTimeout>" + kFull + "</tt:SessionTimeout>"), 4u);
  // Per profile: 6 numbers of the video source, 11 of the video encoder and
  // 5 of the audio encoder configuration.
  EXPECT_EQ(count(r.response, "-2147483648"), 2u * (6 + 11 + 5));
}

// In the standard form each profile also holds its PTZ configuration.
TEST(MediaBounds, TwoMaxedStandardProfilesAreBothWholeWithTheirPtzConfigurations) {
  testsupport::BoundsRun r = run(kStandardSingles[0]);
  ASSERT_EQ(r.error, "");
  expectwhole(r, kStandardSingles[0]);
  EXPECT_EQ(count(r.response, "<trt:Profiles token=\"" + kFull + "\">"), 2u);
  EXPECT_EQ(count(r.response, "</tt:PTZConfiguration></trt:Profiles>"), 2u);
  EXPECT_EQ(count(r.response, "<tt:DefaultPTZTimeout>" + kFull + "</tt:DefaultPTZTimeout>"), 2u);
  EXPECT_EQ(count(r.response, "<tt:SessionTimeout>" + kFull + "</tt:SessionTimeout>"), 4u);
}

TEST(MediaBounds, MaxedSingleProfileKeepsItsPtzConfiguration) {
  for (const Case* c : {&kSingles[1], &kSingles[2]}) {
    testsupport::BoundsRun r = run(*c);
    ASSERT_EQ(r.error, "");
    expectwhole(r, *c);
    EXPECT_EQ(count(r.response, "<tt:ZoomLimits><tt:Range><tt:URI>" + kFull + "</tt:URI>"), 1u) << c->body;
    EXPECT_EQ(count(r.response, "</tt:PTZConfiguration></trt:Profile></"), 1u) << c->body;
  }
  for (const Case* c : {&kStandardSingles[1], &kStandardSingles[2]}) {
    testsupport::BoundsRun r = run(*c);
    ASSERT_EQ(r.error, "");
    expectwhole(r, *c);
    EXPECT_EQ(count(r.response, "<tt:ZoomLimits><tt:Range><tt:URI>" + kFull + "</tt:URI>"), 1u) << c->body;
    EXPECT_EQ(count(r.response, "</tt:PTZConfiguration></trt:Profile></"), 1u) << c->body;
  }
}

// A daemon that answers every index with a full entry: the list stops at
// the last whole entry that fits and the document still ends properly.
TEST(MediaBounds, EndlessListsOfMaxedEntriesStopAtTheLastWholeEntry) {
  const struct {
    Case list;
    const char* entryend;
  } lists[] = {
      {{"<GetVideoSourceConfigurations/>", 200, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>::info,
        "trt:GetVideoSourceConfigurationsResponse"},
       "</trt:Configurations>"},
      {{"<GetCompatibleVideoSourceConfigurations/>", 202, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>::info,
        "trt:GetCompatibleVideoSourceConfigurationsResponse"},
       "</trt:Configurations>"},
      {{"<GetVideoEncoderConfigurations/>", 204, &RecordOf<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>::info,
        "trt:GetVideoEncoderConfigurationsResponse"},
       "</tt:VideoEncoderConfiguration>"},
      {{"<GetAudioSourceConfigurations/>", 177, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>::info,
        "trt:GetAudioSourceConfigurationsResponse"},
       "</tt:AudioSourceConfiguration>"},
      {{"<GetAudioEncoderConfigurations/>", 180, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>::info,
        "trt:GetAudioEncoderConfigurationsResponse"},
       "</tt:AudioEncoderConfiguration>"},
      // The standard form: every list entry is a trt:Configurations.
      {{"<GetVideoSourceConfigurations/>", 200, &RecordOf<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>::info,
        "trt:GetVideoSourceConfigurationsResponse", kStandard},
       "</trt:Configurations>"},
      {{"<GetVideoEncoderConfigurations/>", 204, &RecordOf<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>::info,
        "trt:GetVideoEncoderConfigurationsResponse", kStandard},
       "</trt:Configurations>"},
      {{"<GetAudioSourceConfigurations/>", 177, &RecordOf<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>::info,
        "trt:GetAudioSourceConfigurationsResponse", kStandard},
       "</trt:Configurations>"},
      {{"<GetAudioEncoderConfigurations/>", 180, &RecordOf<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>::info,
        "trt:GetAudioEncoderConfigurationsResponse", kStandard},
       "</trt:Configurations>"},
  };
  for (const auto& l : lists) {
    testsupport::BoundsRun r = run(l.list);
    ASSERT_EQ(r.error, "");
    expectwhole(r, l.list);
    const std::size_t entries = count(r.response, l.entryend);
    EXPECT_GT(entries, 0u) << l.list.body;
    EXPECT_LE(entries, static_cast<std::size_t>(cgi::kMaxListEntries)) << l.list.body;
    // Stopped for room: one more entry would not have fitted.
    if (entries < static_cast<std::size_t>(cgi::kMaxListEntries)) {
      const std::string end = l.entryend;
      const std::string start = "<" + end.substr(2, end.size() - 3) + " ";
      const std::size_t entrysize = r.response.find(end) + end.size() - r.response.find(start);
      EXPECT_GE(r.response.size() + entrysize, cgi::kResponseSize - 1) << l.list.body;
    }
  }
}

}  // namespace
