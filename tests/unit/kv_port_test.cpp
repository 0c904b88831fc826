// The KV_ client calls against the scripted daemon on 127.0.0.1:7654: the
// frame each call sends, what it does with the reply, and the result it
// makes of the exchange.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/kv.h"
#include "ipc/transport.h"
#include "tests/support/fakedaemon.h"

namespace {

using testsupport::FakeDaemon;
using testsupport::Frame;
using testsupport::NoDaemon;
using testsupport::Reply;

// Bytes run from 1 to 251 in steps of 7, so data that is shifted or comes from another seed does
// not match. With seed 1 the text starts 32, 39, 46. Having no zero byte also means that no text
// field in a patterned record is terminated.
std::string pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + (seed * 31 + i * 7) % 251);  // never 0
  return s;
}

// Copies the object's raw memory, padding included, so R must be a plain record whose layout is
// the one sent over the connection.
template <typename R>
std::string bytesof(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

template <typename R>
R recordfrom(const std::string& bytes) {
  R r{};
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

// Lowest byte first, whatever the host's own order: 1400 is 0x578 and becomes 78 05 00 00.
std::string le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// Overwrites four bytes in a copy, so the length is unchanged as long as at + 4 lies within the
// text.
std::string with32(std::string bytes, std::size_t at, std::int32_t v) {
  bytes.replace(at, 4, le32(static_cast<std::uint32_t>(v)));
  return bytes;
}

// Fixture for tests that need replies. A test first queues replies by command code with script(),
// then makes the calls, and reads back what was sent through frames() or lastframe().
class KvPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ipc::newrequest();  // each test is a request of its own
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no call is made without the
    // daemon.
    ASSERT_TRUE(daemon_.start(&error)) << error;
  }
  // The frames of the exchanges made so far, once the daemon is done with them.
  std::vector<Frame> frames() {
    // A failed wait is recorded but does not stop the test; the frames seen so far are still
    // returned and the caller's own checks go on.
    EXPECT_TRUE(daemon_.settle(5000));
    return daemon_.frames();
  }
  Frame lastframe() {
    std::vector<Frame> f = frames();
    EXPECT_FALSE(f.empty());
    // back() on an empty vector is undefined, so a missing frame becomes a default one and the
    // test fails on its expectations instead.
    return f.empty() ? Frame{} : f.back();
  }
  FakeDaemon daemon_;
};

// Fixture for calls whose exchange cannot succeed, to show what each call returns and what it
// leaves in the caller's record.
class KvNoDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed exchange keeps later calls of the same request from trying again, so a failure in
    // an earlier test would otherwise change the results here.
    ipc::newrequest();  // each test is a request of its own
    std::string error;
    ASSERT_TRUE(nodaemon_.start(&error)) << error;
  }
  NoDaemon nodaemon_;
};

// ---- every row of the catalogue ----------------------------------------------

enum class Shape { get, set, exchange, list, signal };

// One command as the tests expect it. A get sends no payload and fills the record, a set sends the
// record and leaves it alone, an exchange does both, a list is an exchange with a selector written
// into the record, and a signal carries nothing either way.
struct Row {
  const char* name;
  std::uint32_t code;
  Shape shape;
  int request;    // payload bytes the frame must announce and carry
  int response;   // bytes the daemon answers with
  // Kept apart from the frame sizes because they can differ: a get has a record but a request of
  // 0, and command 177 moves a 200-byte record in a 212-byte frame.
  std::size_t recordsize;
  // The record is passed as void* so that calls with different record types fit one table. Rows
  // that have no selector ignore the second argument.
  std::function<int(void*, int)> call;  // record, selector
};

// #F turns the function's name into the row's name, which the coverage test later matches against
// the client's own catalogue. The lambda casts the pointer back to R, so R must be the type F
// takes.
#define GET(F, R, code, size) Row{#F, code, Shape::get, 0, size, sizeof(R), [](void* p, int) { return F(static_cast<R*>(p)); }}
#define SET(F, R, code, size) Row{#F, code, Shape::set, size, 0, sizeof(R), [](void* p, int) { return F(static_cast<const R*>(p)); }}
// The one size stands for both directions, so a command whose frame differs from its record needs
// a hand-written row.
#define EXCHANGE(F, R, code, size) Row{#F, code, Shape::exchange, size, size, sizeof(R), [](void* p, int) { return F(static_cast<R*>(p)); }}
#define LIST(F, R, code, size) Row{#F, code, Shape::list, size, size, sizeof(R), [](void* p, int s) { return F(static_cast<R*>(p), s); }}
// The record size is 0 here, so the test passes a null pointer, which the lambda ignores.
#define SIGNAL(F, code) Row{#F, code, Shape::signal, 0, 0, 0, [](void*, int) { return F(); }}

// The catalogue as the daemon knows it: code, shape and sizes, written here
// independently of ipc/catalogue.h.
const std::vector<Row>& catalogue() {
  // Static, so that all callers get the same vector; the coverage test compares iterators from
  // separate calls. A code or size changed in the client's catalogue has to be changed here too,
  // or that test fails. Command 116 is written out by hand because its call also takes a protocol.
  static const std::vector<Row> rows = {
      GET(KV_GetCapabilities, ONVIF_CAPABILITIES_S, 18, 820),
      GET(KV_GetHostname, ONVIF_HOSTNAME_S, 20, 72),
      SET(KV_SetHostname, ONVIF_HOSTNAME_S, 21, 72),
      GET(KV_GetDNS, ONVIF_DNS_S, 22, 456),
      SET(KV_SetDNS, ONVIF_DNS_S, 23, 456),
      GET(KV_GetNTP, ONVIF_NTP_S, 24, 520),
      SET(KV_SetNTP, ONVIF_NTP_S, 25, 520),
      GET(KV_GetDynamicDNS, ONVIF_DYNAMICDNS_S, 26, 192),
      SET(KV_SetDynamicDNS, ONVIF_DYNAMICDNS_S, 27, 192),
      GET(KV_GetNetworkInterfaces, ONVIF_NETWORK_INTERFACE_S, 28, 904),
      SET(KV_SetNetworkInterfaces, ONVIF_NETWORK_INTERFACE_S, 29, 904),
      GET(KV_GetNetworkProtocols, ONVIF_NETWORK_PROTOCOL_S, 30, 72),
      SET(KV_SetNetworkProtocols, ONVIF_NETWORK_PROTOCOL_S, 31, 72),
      GET(KV_GetNetworkDefaultGateway, ONVIF_NETWORK_GATEWAY_S, 32, 128),
      SET(KV_SetNetworkDefaultGateway, ONVIF_NETWORK_GATEWAY_S, 33, 128),
      GET(KV_GetZeroConfiguration, ONVIF_ZERO_CONFIGURATION_S, 34, 132),
      SET(KV_SetZeroConfiguration, ONVIF_ZERO_CONFIGURATION_S, 35, 132),
      GET(KV_GetIPAddressFilter, ONVIF_IPADDRESS_FILTER_S, 36, 200),
      SET(KV_SetIPAddressFilter, ONVIF_IPADDRESS_FILTER_S, 37, 200),
      SET(KV_AddIPAddressFilter, ONVIF_IPADDRESS_FILTER_S, 38, 200),
      SET(KV_RemoveIPAddressFilter, ONVIF_IPADDRESS_FILTER_S, 39, 200),
      GET(KV_GetDeviceInformation, ONVIF_DEVICE_INFORMATION_S, 40, 320),
      GET(KV_GetSystemBackup, ONVIF_SYSTEM_BACKUP_S, 41, 128),
      SET(KV_RestoreSystem, ONVIF_SYSTEM_BACKUP_S, 42, 128),
      GET(KV_GetSystemDateAndTime, ONVIF_DATE_TIME_S, 44, 156),
      SET(KV_SetSystemDateAndTime, ONVIF_DATE_TIME_S, 45, 156),
      SET(KV_SetSystemFactoryDefault, ONVIF_FACTORY_DEFAULT_S, 46, 8),
      SIGNAL(KV_UpgradeSystemFirmware, 47),
      GET(KV_GetSystemSupportInformation, ONVIF_SUPPORT_INFORMATION_S, 49, 512),
      SIGNAL(KV_SystemReboot, 50),
      GET(KV_GetDPAddresses, ONVIF_DP_ADDRESSES_S, 56, 256),
      SET(KV_SetDPAddresses, ONVIF_DP_ADDRESSES_S, 57, 256),
      EXCHANGE(KV_GetProfiles, ONVIF_PROFILES_S, 96, 2572),
      EXCHANGE(KV_CreateProfile, ONVIF_PROFILES_S, 97, 2572),
      EXCHANGE(KV_GetProfile, ONVIF_PROFILES_S, 98, 2572),
      EXCHANGE(KV_DeleteProfile, ONVIF_PROFILE_TOKEN_S, 99, 128),
      SET(KV_AddVideoSourceConfiguration, ONVIF_VIDEO_SOURCE_CONFIGURATION_S, 100, 212),
      SET(KV_RemoveVideoSourceConfiguration, ONVIF_VIDEO_SOURCE_CONFIGURATION_S, 101, 212),
      SET(KV_AddVideoEncoderConfiguration, ONVIF_VIDEO_ENCODER_CONFIGURATION_S, 102, 684),
      SET(KV_RemoveVideoEncoderConfiguration, ONVIF_VIDEO_ENCODER_CONFIGURATION_S, 103, 684),
      GET(KV_GetVideoEncoderConfiguration, ONVIF_VIDEO_ENCODER_CONFIGURATION_S, 104, 684),
      SET(KV_SetVideoEncoderConfiguration, ONVIF_VIDEO_ENCODER_CONFIGURATION_S, 105, 684),
      SET(KV_AddAudioSourceConfiguration, ONVIF_AUDIO_SOURCE_CONFIGURATION_S, 106, 200),
      SET(KV_RemoveAudioSourceConfiguration, ONVIF_AUDIO_SOURCE_CONFIGURATION_S, 107, 200),
      SET(KV_AddAudioEncoderConfiguration, ONVIF_AUDIO_ENCODER_CONFIGURATION_S, 108, 536),
      SET(KV_RemoveAudioEncoderConfiguration, ONVIF_AUDIO_ENCODER_CONFIGURATION_S, 109, 536),
      SET(KV_AddPTZConfiguration, ONVIF_PROFILE_PTZ_CONFIGURATION_S, 110, 808),
      SET(KV_RemovePTZConfiguration, ONVIF_PROFILE_PTZ_CONFIGURATION_S, 111, 808),
      SET(KV_Command112, ONVIF_OPAQUE_644_S, 112, 644),
      SET(KV_Command113, ONVIF_OPAQUE_644_S, 113, 644),
      SET(KV_Command114, ONVIF_OPAQUE_536_S, 114, 536),
      SET(KV_Command115, ONVIF_OPAQUE_536_S, 115, 536),
      Row{"KV_GetStreamUri", 116, Shape::get, 0, 132, sizeof(ONVIF_STREAM_URI_S),
          [](void* p, int) { return KV_GetStreamUri("RTSP", static_cast<ONVIF_STREAM_URI_S*>(p)); }},
      SET(KV_AddScopes, ONVIF_SCOPE_S, 128, 68),
      SET(KV_RemoveScopes, ONVIF_SCOPE_S, 129, 68),
      GET(KV_GetScopes, ONVIF_SCOPES_S, 130, 548),
      SIGNAL(KV_ScopesChanged, 133),
      LIST(KV_GetNodes, ONVIF_PTZ_NODE_S, 144, 1400),
      LIST(KV_GetPTZConfiguration, ONVIF_PTZ_CONFIGURATION_S, 145, 1452),
      GET(KV_GetPTZConfigurationOptions, ONVIF_PTZ_CONFIGURATION_OPTIONS_S, 146, 1240),
      SET(KV_SetPTZConfiguration, ONVIF_PTZ_CONFIGURATION_S, 147, 1452),
      SET(KV_AbsoluteMove, ONVIF_PTZ_MOVE_S, 148, 600),
      SET(KV_RelativeMove, ONVIF_PTZ_MOVE_S, 149, 600),
      SET(KV_ContinuousMove, ONVIF_PTZ_CONTINUOUS_MOVE_S, 150, 396),
      SET(KV_PTZStop, ONVIF_PTZ_STOP_S, 151, 72),
      GET(KV_GetPTZStatus, ONVIF_PTZ_STATUS_S, 152, 588),
      SET(KV_SetPreset, ONVIF_PTZ_PRESET_S, 153, 928),
      LIST(KV_GetPresets, ONVIF_PTZ_PRESET_S, 154, 928),
      SET(KV_GotoPreset, ONVIF_PTZ_PRESET_S, 155, 928),
      SET(KV_RemovePreset, ONVIF_PTZ_PRESET_S, 156, 928),
      SET(KV_GotoHomePosition, ONVIF_PTZ_PRESET_S, 157, 928),
      SET(KV_SetHomePosition, ONVIF_PTZ_PRESET_S, 158, 928),
      SET(KV_SendAuxiliaryCommand, ONVIF_PTZ_AUXILIARY_S, 159, 192),
      SET(KV_CreatePullPointSubscription, ONVIF_EVENT_SUBSCRIPTION_S, 168, 260),
      GET(KV_PullMessages, ONVIF_EVENT_MESSAGES_S, 169, 832),
      SIGNAL(KV_SetSynchronizationPoint, 170),
      GET(KV_GetEventProperties, ONVIF_EVENT_PROPERTIES_S, 171, 4160),
      EXCHANGE(KV_GetAudioSources, ONVIF_AUDIO_SOURCE_S, 176, 68),
      // The 200-byte record travels in a 212-byte frame.
      Row{"KV_GetAudioSourceConfiguration", 177, Shape::exchange, 212, 212, sizeof(ONVIF_AUDIO_SOURCE_CONFIGURATION_S),
          [](void* p, int) { return KV_GetAudioSourceConfiguration(static_cast<ONVIF_AUDIO_SOURCE_CONFIGURATION_S*>(p)); }},
      EXCHANGE(KV_GetAudioSourceConfigurationOptions, ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S, 178, 192),
      SET(KV_SetAudioSourceConfiguration, ONVIF_AUDIO_SOURCE_CONFIGURATION_S, 179, 200),
      EXCHANGE(KV_GetAudioEncoderConfiguration, ONVIF_AUDIO_ENCODER_CONFIGURATION_S, 180, 536),
      SET(KV_SetAudioEncoderConfiguration, ONVIF_AUDIO_ENCODER_CONFIGURATION_S, 181, 536),
      EXCHANGE(KV_GetAudioEncoderConfigurationOptions, ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, 182, 200),
      EXCHANGE(KV_GetImagingSettings, ONVIF_IMAGING_SETTINGS_S, 192, 604),
      SET(KV_SetImagingSettings, ONVIF_IMAGING_SETTINGS_S, 193, 604),
      EXCHANGE(KV_GetImagingOptions, ONVIF_IMAGING_OPTIONS_S, 194, 672),
      EXCHANGE(KV_ImagingMove, ONVIF_IMAGING_MOVE_S, 195, 84),
      EXCHANGE(KV_GetMoveOptions, ONVIF_IMAGING_MOVE_OPTIONS_S, 196, 104),
      SET(KV_ImagingStop, ONVIF_IMAGING_MOVE_OPTIONS_S, 197, 104),
      EXCHANGE(KV_GetImagingStatus, ONVIF_IMAGING_STATUS_S, 198, 196),
      EXCHANGE(KV_GetVideoSources, ONVIF_VIDEO_SOURCE_S, 199, 680),
      EXCHANGE(KV_GetVideoSourceConfiguration, ONVIF_VIDEO_SOURCE_CONFIGURATION_S, 200, 212),
      SET(KV_SetVideoSourceConfiguration, ONVIF_VIDEO_SOURCE_CONFIGURATION_S, 201, 212),
      EXCHANGE(KV_GetCompatibleVideoSourceConfigurations, ONVIF_VIDEO_SOURCE_CONFIGURATION_S, 202, 212),
      EXCHANGE(KV_GetVideoSourceConfigurationOptions, ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, 203, 224),
      EXCHANGE(KV_GetVideoEncoderConfigurations, ONVIF_VIDEO_ENCODER_CONFIGURATION_S, 204, 684),
  };
  return rows;
}

// Where the list records keep their selector word.
std::size_t selectoroffset(std::uint32_t code) {
  // For 144 and 154 the continuation word follows the selector directly, at 1380 and 924. A new
  // list command needs its own case here.
  switch (code) {
    case 144: return 1376;
    case 145: return 1444;
    case 154: return 920;
  }
  // Reached only for codes that are not lists; the test below asks for an offset for list rows
  // alone.
  return 0;
}

// Runs each row through one real exchange: fill the record, queue a reply, make the call, then
// check the frame that went out and what became of the record.
TEST_F(KvPort, EveryCallSendsItsCodeAndSizesAndTakesItsReply) {
  std::size_t before = 0;
  for (const Row& row : catalogue()) {
    SCOPED_TRACE(row.name);
    std::string record = pattern(row.recordsize, static_cast<int>(row.code));
    // The seed differs from the record's by 100, which makes the two patterns differ in every
    // byte, so sent and received data cannot be confused. For sets and signals the reply is empty.
    const std::string reply = pattern(static_cast<std::size_t>(row.response), static_cast<int>(row.code) + 100);
    daemon_.script(row.code, Reply::record(reply));

    std::string expectedpayload;
    if (row.shape == Shape::set || row.shape == Shape::exchange || row.shape == Shape::list)
      expectedpayload = record;
    // The selector has four different bytes, so a wrong byte order would show; the frame must
    // carry 0d 0c 0b 0a at that offset in place of the pattern.
    if (row.shape == Shape::list) expectedpayload = with32(expectedpayload, selectoroffset(row.code), 0x0a0b0c0d);
    // Only the first 196 bytes of this record are sent, followed by 16 zero bytes to make 212. The
    // record's last four bytes stay at home.
    if (row.code == 177) expectedpayload = record.substr(0, 196) + std::string(16, '\0');

    row.call(record.empty() ? nullptr : &record[0], 0x0a0b0c0d);

    std::vector<Frame> seen = frames();
    // The daemon keeps all frames of the test, so the expected total grows by one per row. This
    // stops the test on a mismatch, because back() needs a frame and later totals would be off as
    // well.
    ASSERT_EQ(seen.size(), ++before) << "one exchange per call";
    const Frame& f = seen.back();
    EXPECT_TRUE(f.complete) << f.problem;
    EXPECT_EQ(f.magic, 0x13572468u);
    EXPECT_EQ(f.command, row.code);
    // The length field counts the payload without the header, so it is 0 for gets and signals.
    EXPECT_EQ(f.length, row.request);
    EXPECT_EQ(f.reserved, 0u);
    EXPECT_EQ(f.payload, expectedpayload);
    // Bytes after the announced payload would mean that the call sent more than its length says.
    EXPECT_EQ(f.trailing, "");

    // What the reply does to the caller's record.
    if (row.code == 177) {
      // The reply has 212 bytes, but only the first 196 may reach the record, which is 200 bytes
      // long; copying them all would run past its end.
      EXPECT_EQ(record.substr(0, 196), reply.substr(0, 196));
      EXPECT_EQ(record.substr(196), pattern(200, 177).substr(196)) << "ForcePersistence must not change";
    } else if (row.code == 116) {
      EXPECT_EQ(record.substr(64), reply.substr(64));  // Uri itself is rewritten; see the stream URI tests
    } else if (row.shape == Shape::get || row.shape == Shape::exchange || row.shape == Shape::list) {
      // The reply replaces the whole record, including the selector word of a list call.
      EXPECT_EQ(record, reply);
    } else {
      // For a set the original fill must survive the call; for a signal both sides are empty.
      EXPECT_EQ(record, pattern(row.recordsize, static_cast<int>(row.code)));
    }
  }
}

// Goes from the client's catalogue to the table above, so a command added to the client without a
// row fails here. A row that the client does not know is not noticed by this test.
TEST(KvCatalogue, EveryRowOfTheClientIsCoveredAbove) {
  // Command 255 carries a text, not a record; it has its own test below.
  for (const kv::Command* c : kv::kCatalogue) {
    if (c->code == 255) continue;
    SCOPED_TRACE(c->name);
    auto row = std::find_if(catalogue().begin(), catalogue().end(),
                            [&](const Row& r) { return std::string(r.name) == c->name; });
    // Must be fatal, since the lines below dereference row.
    ASSERT_NE(row, catalogue().end()) << "no test row for this command";
    EXPECT_EQ(static_cast<int>(row->code), c->code);
    EXPECT_EQ(row->request, c->request);
    EXPECT_EQ(row->response, c->response);
  }
}

// ---- result conventions ----------------------------------------------------------

TEST_F(KvNoDaemon, FailuresAreHiddenOrReportedByConvention) {
  // The three conventions differ in what a failed exchange becomes: C1 makes it -1, C0 hides it
  // behind 0, and C6 hands on the transport's own negative number.
  ONVIF_HOSTNAME_S hostname{};
  EXPECT_EQ(KV_GetHostname(&hostname), -1);  // C1
  EXPECT_EQ(KV_SetHostname(&hostname), 0);   // C0
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S encoder{};
  EXPECT_EQ(KV_GetVideoEncoderConfiguration(&encoder), -1);  // C1
  EXPECT_EQ(KV_GetVideoEncoderConfigurations(&encoder), -6);  // C6: the request makes no further exchange
  // Starting a new request lifts the block left by the earlier failure, so the next call really
  // tries to connect and returns -3 instead of -6.
  ipc::newrequest();
  EXPECT_EQ(KV_GetVideoEncoderConfigurations(&encoder), -3);  // C6: the transport's own result
  EXPECT_EQ(KV_SystemReboot(), 0);
  EXPECT_EQ(KV_ScopesChanged(), 0);
  // Calls that return 0 here still leave this flag set, so a hidden failure can be found out by
  // asking for it.
  EXPECT_TRUE(ipc::exchangefailed());

  ONVIF_SCOPES_S scopes{};
  std::strcpy(scopes.entries[0].ScopeItem, "prepared");
  EXPECT_EQ(KV_GetScopes(&scopes), 0);  // C0: the record stays as prepared
  EXPECT_STREQ(scopes.entries[0].ScopeItem, "prepared");
}

TEST_F(KvNoDaemon, ProfileResultsJudgeTheRecordAsItStands) {
  // The exchange fails each time, yet the results vary, because these calls look at the record
  // afterwards and not at the outcome of the exchange. With both token and name empty, both calls
  // report -1.
  ONVIF_PROFILES_S profile{};
  EXPECT_EQ(KV_GetProfile(&profile), -1);
  EXPECT_EQ(KV_GetProfiles(&profile), -1);
  std::strcpy(profile.Name, "n");
  EXPECT_EQ(KV_GetProfile(&profile), -1);  // only the token counts
  EXPECT_EQ(KV_GetProfiles(&profile), 0);  // a name is enough
  std::strcpy(profile.token, "t");
  EXPECT_EQ(KV_GetProfile(&profile), 0);  // the token that went out is still there

  ONVIF_PROFILE_TOKEN_S token{};
  // Deletion is judged the other way round: an empty token means success. A filled token that no
  // reply has cleared therefore gives -1, and a record that was empty from the start gives 0.
  std::strcpy(token.ProfileToken, "p");
  EXPECT_EQ(KV_DeleteProfile(&token), -1);  // not emptied by a daemon
  ONVIF_PROFILE_TOKEN_S empty{};
  EXPECT_EQ(KV_DeleteProfile(&empty), 0);
}

TEST_F(KvNoDaemon, ListEndsWhateverTheRecordHeld) {
  ONVIF_PTZ_NODE_S node{};
  // A stale continuation must not be returned after a failed exchange, since a caller looping
  // until 0 would take it as the next selector and go on.
  node.continuation = 77;
  EXPECT_EQ(KV_GetNodes(&node, 5), 0);
  ONVIF_PTZ_CONFIGURATION_S configuration{};
  // -1 is tried as well because it is a valid selector and not an end mark.
  configuration.continuation = -1;
  EXPECT_EQ(KV_GetPTZConfiguration(&configuration, -1), 0);
  ONVIF_PTZ_PRESET_S preset{};
  preset.continuation = 3;
  EXPECT_EQ(KV_GetPresets(&preset, 0), 0);
}

TEST_F(KvPort, GetResultFollowsTheReply) {
  struct Case {
    const char* name;
    Reply reply;
    int c1;  // KV_GetHostname
    int c6;  // KV_GetVideoEncoderConfigurations
  };
  // 72 is the full size of the hostname record, so this reply would be accepted if its magic were
  // right.
  auto wrongmagic = Reply::record(pattern(72, 1));
  wrongmagic.magic = 0x12345678;
  auto cut = Reply::record(pattern(72, 1));
  // The reply announces 72 bytes but stops after 30, unlike shortreply, which announces 10 and
  // delivers them all.
  cut.cut = 30;
  auto shortreply = Reply::record(pattern(10, 1));
  // C1 accepts a shorter record as long as something arrived whole, but treats length 0 as a
  // failure. C6 returns the number of bytes received, 72 or 10 here although its record has 684,
  // and gives 0 for the broken replies.
  const std::vector<Case> cases = {
      {"complete", Reply::record(pattern(72, 1)), 0, 72},
      {"shorter record", shortreply, 0, 10},
      {"length 0", Reply::empty(), -1, 0},
      {"wrong magic", wrongmagic, -1, 0},
      {"cut short", cut, -1, 0},
      {"closed", Reply::closeconnection(), -1, 0},
  };
  // Each case is queued once per command code, so the loop below must go through the cases in the
  // same order.
  for (const Case& c : cases) {  // replies are used in the order queued
    daemon_.script(20, c.reply);
    daemon_.script(204, c.reply);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ONVIF_HOSTNAME_S hostname{};
    // Needed before both calls, so that a broken reply in one exchange cannot decide the result of
    // the next.
    ipc::newrequest();
    EXPECT_EQ(KV_GetHostname(&hostname), c.c1);
    ONVIF_VIDEO_ENCODER_CONFIGURATION_S encoder{};
    ipc::newrequest();
    EXPECT_EQ(KV_GetVideoEncoderConfigurations(&encoder), c.c6);
  }
}

TEST_F(KvPort, ReplyCutShortLeavesTheBytesThatArrived) {
  const std::string reply = pattern(548, 3);
  Reply r = Reply::record(reply);
  r.cut = 100;
  daemon_.script(130, r);
  // The filler shows which bytes were written: the first 100 come from the reply and the other 448
  // must still be x.
  std::string record(548, 'x');
  // The result is 0 in spite of the broken reply, so a caller cannot tell from it that the record
  // is now part new and part old.
  EXPECT_EQ(KV_GetScopes(reinterpret_cast<ONVIF_SCOPES_S*>(&record[0])), 0);
  EXPECT_EQ(record, reply.substr(0, 100) + std::string(448, 'x'));
}

TEST_F(KvPort, ProfileResultsReadTokenAndNameOfTheReply) {
  struct Case {
    const char* name;
    // Both members are simply offsets to clear, whatever their names. The "token only" case puts
    // 68 in the first one, which clears the name and leaves the token.
    std::size_t token, name2;  // offsets cleared in the reply: 4 (token), 68 (Name), or 0 for none
    int getprofiles, getprofile;
  };
  // KV_GetProfiles is content with either a token or a name, while KV_GetProfile needs the token.
  // In the last case the rest of the record is full of pattern bytes, and that does not help.
  const std::vector<Case> cases = {
      {"token and name", 0, 0, 0, 0},
      {"name only", 4, 0, 0, -1},
      {"token only", 68, 0, 0, 0},
      {"neither, configurations filled", 4, 68, -1, -1},
  };
  for (const Case& c : cases) {
    std::string reply = pattern(2572, 9);
    // Only the first byte of the field is cleared and nonzero bytes follow, so a field counts as
    // empty by its first byte alone.
    if (c.token) reply[c.token] = 0;
    if (c.name2) reply[c.name2] = 0;
    daemon_.script(96, Reply::record(reply));
    daemon_.script(98, Reply::record(reply));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ONVIF_PROFILES_S sent{};
    // Had the old values survived the reply, the "neither" case would wrongly succeed.
    std::strcpy(sent.token, "sent");  // replaced by the reply
    std::strcpy(sent.Name, "sent");
    ONVIF_PROFILES_S second = sent;
    EXPECT_EQ(KV_GetProfiles(&sent), c.getprofiles);
    EXPECT_EQ(KV_GetProfile(&second), c.getprofile);
  }
}

TEST_F(KvPort, DeleteProfileLooksAtTheFirstByteOnly) {
  // The first reply is empty by its first byte but full of z after it, and counts as deleted. The
  // second has one letter followed by zeros, and counts as still there.
  std::string deleted(128, 'z');
  deleted[0] = 0;
  daemon_.script(99, Reply::record(deleted));
  daemon_.script(99, Reply::record(std::string(1, 'n') + std::string(127, '\0')));
  ONVIF_PROFILE_TOKEN_S token{};
  std::strcpy(token.ProfileToken, "p1");
  EXPECT_EQ(KV_DeleteProfile(&token), 0);
  // The first reply has overwritten the token, so it is set again before the second call.
  std::strcpy(token.ProfileToken, "p1");
  EXPECT_EQ(KV_DeleteProfile(&token), -1);
}

TEST_F(KvPort, ListCallsSendTheSelectorAndReturnTheContinuation) {
  // Three entries: continuations 7, -1 (all bits set is a valid selector), then 0.
  const std::string entry = pattern(1400, 4);
  // Offset 1380 is the continuation word, directly after the selector at 1376. The replies are
  // used in this order, one per call.
  daemon_.script(144, Reply::record(with32(entry, 1380, 7)));
  daemon_.script(144, Reply::record(with32(entry, 1380, -1)));
  daemon_.script(144, Reply::record(with32(entry, 1380, 0)));
  ONVIF_PTZ_NODE_S node{};
  std::vector<int> results;
  // The returned continuation becomes the next selector until 0 ends the list. The bound of 5
  // keeps the test from looping forever if 0 never comes.
  for (int selector = 0, n = 0; n < 5; ++n) {
    selector = KV_GetNodes(&node, selector);
    results.push_back(selector);
    if (selector == 0) break;
  }
  EXPECT_EQ(results, (std::vector<int>{7, -1, 0}));
  std::vector<std::int32_t> selectors;
  for (const Frame& f : frames()) {
    // Must be fatal, because the copy below reads four bytes at offset 1376.
    ASSERT_EQ(f.payload.size(), 1400u);
    std::int32_t s;
    std::memcpy(&s, f.payload.data() + 1376, 4);
    selectors.push_back(s);
  }
  // The selectors are the results shifted by one: the first call sends 0, then each continuation
  // is sent back, -1 included, and the final 0 is not sent.
  EXPECT_EQ(selectors, (std::vector<std::int32_t>{0, 7, -1}));
}

TEST_F(KvPort, ListCallWithoutACompleteRecordReturns0) {
  // The continuation fills the last four bytes, 924 to 927, so a reply must be complete for it to
  // be valid.
  const std::string entry = with32(pattern(928, 5), 924, 9);
  // Two of the four bytes do arrive, and the first is already 9, so a call that did not check the
  // length would return 9.
  Reply shortreply = Reply::record(entry.substr(0, 926));  // stops inside the continuation word
  Reply cut = Reply::record(entry);
  cut.cut = 900;
  daemon_.script(154, shortreply);
  daemon_.script(154, cut);
  daemon_.script(154, Reply::empty());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ONVIF_PTZ_PRESET_S preset{};
    // Set beforehand so that a call returning whatever the record holds would give 9 and not the
    // expected 0.
    preset.continuation = 9;
    EXPECT_EQ(KV_GetPresets(&preset, 1), 0);
  }
}

// ---- stream URI ----------------------------------------------------------------

ONVIF_STREAM_URI_S urireply(const std::string& text) {
  // Zeroed first, so a text shorter than the field is followed by zeros. Copying with a limit lets
  // a text of 64 characters fill Uri without a terminator.
  ONVIF_STREAM_URI_S r{};
  std::memcpy(r.Uri, text.data(), std::min(text.size(), sizeof r.Uri));
  // The fields after Uri get nonzero values so that a write past the end of Uri would be noticed.
  r.InvalidAfterConnect = 1;
  r.InvalidAfterReboot = 1;
  std::strcpy(r.Timeout, "PT60S");
  return r;
}

TEST_F(KvPort, StreamUriSchemeFollowsTheProtocol) {
  struct Case {
    const char* protocol;
    const char* uri;
  };
  const std::vector<Case> cases = {
      {"UDP", "RTSP://192.168.1.10:554/live"},  {"HTTP", "http://192.168.1.10:554/live"},
      {"RTSP", "rtsp://192.168.1.10:554/live"}, {"TCP", "rtsp://192.168.1.10:554/live"},
      {"udp", "rtsp://192.168.1.10:554/live"},  {"HTTPS", "rtsp://192.168.1.10:554/live"},
      {"", "rtsp://192.168.1.10:554/live"},     {nullptr, "rtsp://192.168.1.10:554/live"},
  };
  // Queued once although the loop makes eight calls, so the test relies on the daemon giving the
  // last reply again.
  daemon_.script(116, Reply::record(bytesof(urireply("192.168.1.10:554/live"))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol ? c.protocol : "(none)");
    ONVIF_STREAM_URI_S rec{};
    EXPECT_EQ(KV_GetStreamUri(c.protocol, &rec), 0);
    EXPECT_STREQ(rec.Uri, c.uri);
    EXPECT_EQ(rec.InvalidAfterConnect, 1);
    EXPECT_STREQ(rec.Timeout, "PT60S");
  }
}

TEST_F(KvPort, StreamUriLongTextsAreCutToFitTheField) {
  struct Case {
    std::size_t received;  // characters the daemon sends in Uri (64: the field full, unterminated)
    std::size_t kept;
  };
  const std::vector<Case> cases = {{1, 1}, {56, 56}, {57, 56}, {63, 56}, {64, 56}};
  // The Z marks the end of the text, so a lost last character shows. n must be at least 1.
  auto text = [](std::size_t n) { return std::string(n - 1, 'a') + "Z"; };
  for (Case c : cases) daemon_.script(116, Reply::record(bytesof(urireply(text(c.received)))));
  for (Case c : cases) {
    SCOPED_TRACE(c.received);
    ONVIF_STREAM_URI_S rec{};
    EXPECT_EQ(KV_GetStreamUri("TCP", &rec), 0);
    // Compares all 64 bytes and not just the string, so the space after the text must be zeroed
    // too. With 56 characters kept, exactly one zero remains.
    const std::string uri = bytesof(rec).substr(0, 64);
    EXPECT_EQ(uri, "rtsp://" + text(c.received).substr(0, c.kept) + std::string(64 - 7 - c.kept, '\0'));
    EXPECT_EQ(rec.InvalidAfterConnect, 1) << "nothing spills past the field";
  }
}

TEST_F(KvNoDaemon, StreamUriFailsButIsStillComposed) {
  // The prefix is put in front of whatever Uri holds, even after a failed exchange, so a caller
  // must go by the result and not by a filled Uri.
  ONVIF_STREAM_URI_S rec{};
  EXPECT_EQ(KV_GetStreamUri("HTTP", &rec), -1);
  EXPECT_STREQ(rec.Uri, "http://");
}

// ---- command 255 ------------------------------------------------------------------

TEST_F(KvPort, TextMessageLayoutAndLimit) {
  // The lengths are the empty text, an ordinary one, and 2047, the longest that still leaves room
  // for a terminator in the 2048-byte text field.
  for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{2047}}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'm');
    EXPECT_EQ(KV_Command255(text.c_str()), 0);
    Frame f = lastframe();
    EXPECT_EQ(f.command, 255u);
    EXPECT_EQ(f.length, 2056);
    // The payload is two 4-byte words and the text field, 4 + 4 + 2048 = 2056. The first word
    // repeats this total and the second is the text's length. For 5 characters, 2043 zeros follow.
    EXPECT_EQ(f.payload, le32(2056) + le32(static_cast<std::uint32_t>(length)) + text +
                             std::string(2048 - length, '\0'));
  }
  // Taken after the accepted messages, so the check at the end shows that the three refused calls
  // sent nothing.
  const std::size_t before = frames().size();
  EXPECT_EQ(KV_Command255(std::string(2048, 'm').c_str()), -1);
  EXPECT_EQ(KV_Command255(std::string(5000, 'm').c_str()), -1);
  EXPECT_EQ(KV_Command255(nullptr), -1);
  EXPECT_EQ(frames().size(), before) << "a refused message must not be sent";
}

// ---- local calls ----------------------------------------------------------------------

TEST(KvLocal, SystemLogNamesAccessOnlyForExactlyAccess) {
  const std::string access = "<tt:SystemLog><tt:Binary></tt:Binary><tt:String>Access</tt:String></tt:SystemLog>";
  const std::string system = "<tt:SystemLog><tt:Binary></tt:Binary><tt:String>System</tt:String></tt:SystemLog>";
  struct Case {
    const char* logtype;
    // A reference, so the two expected texts above must outlive the cases.
    const std::string& expected;
  };
  // Only "Access" in exactly this spelling selects the access text. A different case, a trailing
  // space, an empty text or null all fall back to the system text.
  for (const Case& c : std::vector<Case>{{"Access", access}, {"access", system}, {"System", system},
                                         {"Other", system}, {"Access ", system}, {"", system}, {nullptr, system}}) {
    SCOPED_TRACE(c.logtype ? c.logtype : "(none)");
    char out[256];
    // Filled with x so that the string ends properly only if the call writes its own terminator.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(KV_GetSystemLog(c.logtype, out), 0);
    EXPECT_EQ(std::string(out), c.expected);
  }
}

TEST(KvLocal, SystemLogNeverWritesPastTheBuffer) {
  char out[40];
  std::memset(out, 'x', sizeof out);
  // The text does not fit in 20 bytes. The call refuses it and leaves an empty string, and the
  // second half of the array, beyond the size given, must keep its filler.
  EXPECT_EQ(KV_GetSystemLog("Access", out, 20), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(std::string(out + 20, 20), std::string(20, 'x'));
}

TEST(KvLocal, DiscoveryModesAreFixed) {
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one list.
  for (auto get : {+[](char* b, std::size_t n) { return KV_GetDiscoveryMode(b, n); },
                   +[](char* b, std::size_t n) { return KV_GetRemoteDiscoveryMode(b, n); }}) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(get(out, sizeof out), 0);
    // "Discoverable" has 12 characters and its terminator makes 13, so the fourteenth byte must
    // still be x.
    EXPECT_EQ(std::string(out, 14), std::string("Discoverable\0x", 14)) << "13 bytes, nothing more";
    std::memset(out, 'x', sizeof out);
    // 12 bytes are one too few for the terminator. Unlike the system log call, this one leaves the
    // buffer completely untouched when it refuses.
    EXPECT_EQ(get(out, 12), -1);
    EXPECT_EQ(std::string(out, 16), std::string(16, 'x'));
  }
  // The setters report success for any mode tried here, even null, though the getters only ever
  // name the one fixed mode.
  EXPECT_EQ(KV_SetDiscoveryMode("NonDiscoverable"), 0);
  EXPECT_EQ(KV_SetRemoteDiscoveryMode(nullptr), 0);
}

}  // namespace
