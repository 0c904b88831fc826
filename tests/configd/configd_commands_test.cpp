// configd against the client calls of ipc/kv.h: every command code with its
// sizes, and what the camera does with each command.
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "configd/server.h"
#include "ipc/catalogue.h"
#include "ipc/kv.h"
#include "tests/configd/fixture.h"

namespace configdtest {
namespace {

using Commands = ConfigdTest;

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- every row of the catalogue -------------------------------------------------

// A record of zeros names nothing.  The commands that must find an entry by
// its token (or need a text) to carry out their change are refused: the
// connection closes without a reply.  Every other command answers with its
// response size; SetNetworkInterfaces with no token asks for no change (the
// CGI sends it so) and is answered.
TEST_F(Commands, EveryCommandIsAnsweredWithItsResponseSizeOrRefused) {
  const std::set<std::string> refused = {
      "SetNetworkProtocols", "SetIPAddressFilter", "AddIPAddressFilter",
      "RemoveIPAddressFilter", "SetSystemFactoryDefault", "CreateProfile", "AddVideoSourceConfiguration",
      "RemoveVideoSourceConfiguration", "AddVideoEncoderConfiguration", "RemoveVideoEncoderConfiguration",
      "SetVideoEncoderConfiguration", "AddAudioSourceConfiguration", "RemoveAudioSourceConfiguration",
      "AddAudioEncoderConfiguration", "RemoveAudioEncoderConfiguration", "AddPTZConfiguration",
      "RemovePTZConfiguration", "AddScopes", "RemoveScopes", "SetPTZConfiguration", "AbsoluteMove", "RelativeMove",
      "ContinuousMove", "PTZStop", "SetPreset", "GotoPreset", "RemovePreset", "GotoHomePosition",
      "SetHomePosition", "SendAuxiliaryCommand", "SetAudioSourceConfiguration", "SetAudioEncoderConfiguration",
      "SetImagingSettings", "ImagingMove", "ImagingStop", "SetVideoSourceConfiguration"};
  for (const kv::Command* c : kv::kCatalogue) {
    const std::string name = c->name + 3;
    SCOPED_TRACE(name);
    bool closed = false;
    const std::string reply =
        rawexchange(7654, frame(kMagic, static_cast<std::uint32_t>(c->code), c->request, std::string(c->request, '\0')),
                    5000, &closed);
    EXPECT_TRUE(closed) << "one exchange per connection";
    if (refused.count(name) != 0) {
      EXPECT_EQ(reply, "");
      continue;
    }
    ASSERT_EQ(reply.size(), 16u + static_cast<std::size_t>(c->response));
    EXPECT_EQ(le32(reply, 0), kMagic);
    EXPECT_EQ(le32(reply, 4), static_cast<std::uint32_t>(c->code));
    EXPECT_EQ(le32(reply, 8), static_cast<std::uint32_t>(c->response));
    EXPECT_EQ(le32(reply, 12), 0u);
  }
  // One line per exchange, naming the command; a refusal says so.  (Each
  // connection's thread logs once its client has closed: in any order.)
  for (const kv::Command* c : kv::kCatalogue) {
    const std::string name = c->name + 3;
    const std::string text = logwith("configd: " + name + ": ");
    EXPECT_EQ(count(text, "configd: " + name + ": "), 1u) << name;
    const std::size_t at = text.find("configd: " + name + ": ");
    const std::string line = at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(line.find("closed without a reply") != std::string::npos, refused.count(name) != 0) << line;
  }
}

// ---- device settings ----------------------------------------------------------------

template <typename R>
struct RoundTrip {
  const char* name;
  std::function<int(const R*)> set;
  std::function<int(R*)> get;
  std::function<void(R&)> adjust;  // makes the record one the camera takes
};

template <typename R>
void roundtrip(const RoundTrip<R>& t, int seed) {
  SCOPED_TRACE(t.name);
  R sent = filled<R>(seed);
  if (t.adjust) t.adjust(sent);
  EXPECT_EQ(kv(t.set, &sent), 0);
  R got{};
  EXPECT_EQ(kv(t.get, &got), 0);
  EXPECT_EQ(bytesof(got), bytesof(sent));
}

TEST_F(Commands, DeviceGettersReturnWhatTheSettersStored) {
  roundtrip<ONVIF_HOSTNAME_S>({"hostname", KV_SetHostname, KV_GetHostname, {}}, 1);
  roundtrip<ONVIF_DNS_S>({"DNS", KV_SetDNS, KV_GetDNS, {}}, 2);
  roundtrip<ONVIF_NTP_S>({"NTP", KV_SetNTP, KV_GetNTP, {}}, 3);
  roundtrip<ONVIF_DYNAMICDNS_S>({"dynamic DNS", KV_SetDynamicDNS, KV_GetDynamicDNS, {}}, 4);
  roundtrip<ONVIF_NETWORK_GATEWAY_S>({"gateway", KV_SetNetworkDefaultGateway, KV_GetNetworkDefaultGateway, {}}, 5);
  roundtrip<ONVIF_ZERO_CONFIGURATION_S>({"zero configuration", KV_SetZeroConfiguration, KV_GetZeroConfiguration, {}}, 6);
  roundtrip<ONVIF_DP_ADDRESSES_S>({"discovery proxy", KV_SetDPAddresses, KV_GetDPAddresses, {}}, 7);
  roundtrip<ONVIF_DATE_TIME_S>(
      {"manual date and time", KV_SetSystemDateAndTime, KV_GetSystemDateAndTime,
       [](ONVIF_DATE_TIME_S& r) { put(r.DateTimeType, "Manual"); }},
      8);
  roundtrip<ONVIF_NETWORK_INTERFACE_S>(
      {"interface eth0", KV_SetNetworkInterfaces, KV_GetNetworkInterfaces,
       [](ONVIF_NETWORK_INTERFACE_S& r) { put(r.token, "eth0"); }},
      9);
  roundtrip<ONVIF_NETWORK_PROTOCOL_S>(
      {"protocol HTTP", KV_SetNetworkProtocols, KV_GetNetworkProtocols,
       [](ONVIF_NETWORK_PROTOCOL_S& r) { put(r.Name, "HTTP"); }},
      10);
  roundtrip<ONVIF_IPADDRESS_FILTER_S>({"IP filter", KV_SetIPAddressFilter, KV_GetIPAddressFilter, {}}, 11);
}

TEST_F(Commands, IpAddressFiltersAreAddedAndRemoved) {
  const auto filter = [](const std::string& address) {
    ONVIF_IPADDRESS_FILTER_S f{};
    put(f.Type, "Allow");
    put(f.IPv4Address.Address, address);
    f.IPv4Address.PrefixLength = 24;
    return f;
  };
  const auto first = [] {
    ONVIF_IPADDRESS_FILTER_S f{};
    EXPECT_EQ(kv(KV_GetIPAddressFilter, &f), 0);
    return str(f.IPv4Address.Address);
  };
  ONVIF_IPADDRESS_FILTER_S a = filter("10.1.0.0"), b = filter("10.2.0.0");
  EXPECT_EQ(first(), "");
  EXPECT_EQ(kv(KV_AddIPAddressFilter, &a), 0);
  EXPECT_EQ(kv(KV_AddIPAddressFilter, &b), 0);
  EXPECT_EQ(kv(KV_AddIPAddressFilter, &a), 0);  // listed once
  EXPECT_EQ(kv(KV_RemoveIPAddressFilter, &a), 0);
  EXPECT_EQ(first(), "10.2.0.0");
  EXPECT_EQ(kv(KV_RemoveIPAddressFilter, &b), 0);
  EXPECT_EQ(first(), "");
  EXPECT_EQ(kv(KV_AddIPAddressFilter, &a), 0);
  EXPECT_EQ(kv(KV_SetIPAddressFilter, &b), 0);  // the list is now b alone
  EXPECT_EQ(kv(KV_RemoveIPAddressFilter, &b), 0);
  EXPECT_EQ(first(), "");
}

TEST_F(Commands, TheBuiltInCameraLooksReal) {
  ONVIF_DEVICE_INFORMATION_S info{};
  ASSERT_EQ(kv(KV_GetDeviceInformation, &info), 0);
  EXPECT_NE(str(info.Manufacturer), "");
  EXPECT_NE(str(info.Model), "");
  EXPECT_NE(str(info.SerialNumber), "");

  ONVIF_CAPABILITIES_S caps{};
  ASSERT_EQ(kv(KV_GetCapabilities, &caps), 0);
  for (const char* host : {caps.Analytics.XAddr, caps.Device.XAddr, caps.Events.XAddr, caps.Imaging.XAddr,
                           caps.Media.XAddr})
    EXPECT_STREQ(host, "127.0.0.1:8080");

  ONVIF_NETWORK_INTERFACE_S eth{};
  ASSERT_EQ(kv(KV_GetNetworkInterfaces, &eth), 0);
  EXPECT_EQ(str(eth.token), "eth0");
  EXPECT_EQ(std::strlen(eth.Info.HwAddress), 17u);
  EXPECT_NE(str(eth.IPv4.Manual.Address), "");

  ONVIF_NETWORK_PROTOCOL_S protocol{};
  ASSERT_EQ(kv(KV_GetNetworkProtocols, &protocol), 0);
  EXPECT_EQ(str(protocol.Name), "HTTP");

  ONVIF_DATE_TIME_S clock{};
  ASSERT_EQ(kv(KV_GetSystemDateAndTime, &clock), 0);
  EXPECT_EQ(str(clock.DateTimeType), "NTP");
  EXPECT_GE(clock.Year, 2024);  // the machine's clock

  ONVIF_SUPPORT_INFORMATION_S support{};
  EXPECT_EQ(kv(KV_GetSystemSupportInformation, &support), 0);
  EXPECT_NE(str(support.SupportInformation), "");
  ONVIF_SYSTEM_BACKUP_S backup{};
  EXPECT_EQ(kv(KV_GetSystemBackup, &backup), 0);

  ONVIF_STREAM_URI_S uri{};
  ASSERT_EQ(kv(KV_GetStreamUri, "RTSP", &uri), 0);
  EXPECT_STREQ(uri.Uri, "rtsp://127.0.0.1:554/live/main");
}

// A change that is not carried out (an entry that does not exist, a full
// table, a fixed scope) closes the connection without a reply, so that the
// client cannot take it for done; the log says why, and not one byte of the
// file changes.  A change that is in place already is answered.
TEST_F(Commands, ChangesThatAreNotCarriedOutCloseWithoutAReply) {
  const auto scope = [](const std::string& item) {
    ONVIF_SCOPE_S s{};
    put(s.ScopeItem, item);
    return bytesof(s);
  };
  // Fill the scope table (five fixed, room for three) and the profile table
  // (two built in, room for fourteen).
  for (int i = 0; i < 3; ++i) {
    ONVIF_SCOPE_S s{};
    put(s.ScopeItem, "onvif://www.onvif.org/extra/" + std::to_string(i));
    ASSERT_EQ(kv(KV_AddScopes, &s), 0);
  }
  for (int i = 0; i < 14; ++i) {
    ONVIF_PROFILES_S p = {};
    p.index = 3;
    put(p.token, "Extra_" + std::to_string(i));
    ASSERT_EQ(kv(KV_CreateProfile, &p), 0);
    ASSERT_EQ(str(p.token), "Extra_" + std::to_string(i));
  }
  ONVIF_NETWORK_INTERFACE_S wlan{};
  put(wlan.token, "wlan9");
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S encoder = filled<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(3);
  put(encoder.token, "NoSuchEncoder");
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S addmissing{};
  put(addmissing.token, "Profile_1");
  put(addmissing.Name, "NoSuchEncoder");
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S addtomissing{};
  put(addtomissing.token, "NoSuchProfile");
  put(addtomissing.Name, "VideoEncoderConfig_1");
  ONVIF_PTZ_MOVE_S move = filled<ONVIF_PTZ_MOVE_S>(4);
  put(move.ProfileToken, "NoSuchProfile");
  ONVIF_PTZ_PRESET_S nopreset{};
  put(nopreset.ProfileToken, "Profile_1");
  put(nopreset.PresetToken, "Preset_99");
  ONVIF_IMAGING_SETTINGS_S imaging = filled<ONVIF_IMAGING_SETTINGS_S>(5);
  put(imaging.VideoSourceToken, "NoSuchSource");
  ONVIF_PTZ_AUXILIARY_S aux{};
  put(aux.ProfileToken, "Profile_1");
  put(aux.AuxiliaryData, "tt:Nothing");
  ONVIF_PROFILES_S sixteenth{};
  put(sixteenth.token, "OneTooMany");
  ONVIF_PROFILES_S existing{};
  put(existing.token, "Profile_1");
  ONVIF_FACTORY_DEFAULT_S medium{};
  std::memcpy(medium.FactoryDefault, "Medium", 6);
  struct Case {
    const char* name;
    int code;
    std::string record;
    const char* logged;  // part of the log line
  };
  const std::vector<Case> refusedcases = {
      {"full scope table", 128, scope("onvif://www.onvif.org/extra/3"), "AddScopes: scope table full"},
      {"fixed scope", 129, scope("onvif://www.onvif.org/type/video_encoder"), "is fixed, kept"},
      {"full profile table", 97, bytesof(sixteenth), "CreateProfile: profile table full"},
      {"profile token taken", 97, bytesof(existing), "profile \"Profile_1\" exists"},
      {"unknown interface", 29, bytesof(wlan), "no interface \"wlan9\""},
      {"unknown encoder", 105, bytesof(encoder), "no video encoder configuration \"NoSuchEncoder\""},
      {"add an unknown configuration", 102, bytesof(addmissing), "no video encoder configuration \"NoSuchEncoder\""},
      {"add to an unknown profile", 102, bytesof(addtomissing), "no profile \"NoSuchProfile\""},
      {"move an unknown profile", 148, bytesof(move), "AbsoluteMove: no profile \"NoSuchProfile\""},
      {"go to an unknown preset", 155, bytesof(nopreset), "GotoPreset: no preset \"Preset_99\""},
      {"unknown video source", 193, bytesof(imaging), "no video source \"NoSuchSource\""},
      {"unsupported auxiliary command", 159, bytesof(aux), "not supported by the node"},
      {"unknown kind of factory default", 46, bytesof(medium), "factory default of unknown kind"},
  };
  const std::string before = state();
  for (const Case& c : refusedcases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    EXPECT_EQ(rawexchange(7654, frame(kMagic, static_cast<std::uint32_t>(c.code),
                                      static_cast<std::int32_t>(c.record.size()), c.record),
                          5000, &closed),
              "");
    EXPECT_TRUE(closed);
    const std::string text = logwith(c.logged);
    const std::size_t at = text.find(c.logged);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.substr(at, text.find('\n', at) - at).find("; closed without a reply"), std::string::npos);
  }
  EXPECT_EQ(state(), before);

  // In place already: answered, and still nothing to save.
  const std::vector<Case> answered = {
      {"scope listed already", 128, scope("onvif://www.onvif.org/extra/0"), "already listed"},
      {"scope to remove not listed", 129, scope("onvif://www.onvif.org/extra/9"), "not listed"},
      {"preset to remove not there", 156, bytesof(nopreset), "none to remove"},
  };
  for (const Case& c : answered) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    EXPECT_EQ(rawexchange(7654, frame(kMagic, static_cast<std::uint32_t>(c.code),
                                      static_cast<std::int32_t>(c.record.size()), c.record),
                          5000, &closed)
                  .size(),
              16u);
    EXPECT_NE(logwith(c.logged).find(c.logged), std::string::npos);
  }
  EXPECT_EQ(state(), before);
}

TEST_F(Commands, ScopesAreAddedAndRemovedButFixedOnesStay) {
  const auto scopes = [] {
    ONVIF_SCOPES_S t{};
    EXPECT_EQ(kv(KV_GetScopes, &t), 0);
    std::vector<std::pair<int, std::string>> list;
    for (const ONVIF_SCOPE_S& e : t.entries)
      if (e.ScopeItem[0] != 0) list.emplace_back(e.ScopeDef, str(e.ScopeItem));
    return list;
  };
  const auto scope = [](const std::string& item) {
    ONVIF_SCOPE_S s{};
    s.ScopeDef = 1;
    put(s.ScopeItem, item);
    return s;
  };
  const auto fixed = scopes();
  ASSERT_EQ(fixed.size(), 5u);
  for (const auto& [def, item] : fixed) EXPECT_EQ(def, 0) << item;
  EXPECT_EQ(fixed[1].second, "onvif://www.onvif.org/Profile/Streaming");

  ONVIF_SCOPE_S added = scope("onvif://www.onvif.org/location/city/Lund");
  EXPECT_EQ(kv(KV_AddScopes, &added), 0);
  EXPECT_EQ(kv(KV_AddScopes, &added), 0);  // already there: once only
  EXPECT_EQ(kv(KV_ScopesChanged), 0);
  auto now = scopes();
  ASSERT_EQ(now.size(), 6u);
  EXPECT_EQ(now.back(), std::make_pair(1, std::string("onvif://www.onvif.org/location/city/Lund")));

  ONVIF_SCOPE_S fixedone = scope(fixed[0].second);
  EXPECT_EQ(kv(KV_RemoveScopes, &fixedone), 0);
  EXPECT_EQ(kv(KV_RemoveScopes, &added), 0);
  EXPECT_EQ(scopes(), fixed);

  // The table holds eight.
  for (int i = 0; i < 4; ++i) {
    ONVIF_SCOPE_S s = scope("onvif://www.onvif.org/extra/" + std::to_string(i));
    EXPECT_EQ(kv(KV_AddScopes, &s), 0);
  }
  EXPECT_EQ(scopes().size(), 8u);
  EXPECT_NE(logwith("scope table full").find("scope table full"), std::string::npos);
  EXPECT_NE(log().find("ScopesChanged: scope list change noted"), std::string::npos);
}

// ---- media ------------------------------------------------------------------------

ONVIF_PROFILES_S profile(const std::string& token) {
  ONVIF_PROFILES_S p{};
  p.index = 3;
  put(p.token, token);
  return p;
}

TEST_F(Commands, GetProfilesGivesTheTwoStreamsFilled) {
  ONVIF_PROFILES_S main{}, sub{}, third{};
  main.index = 0;
  sub.index = 1;
  third.index = 2;
  ASSERT_EQ(kv(KV_GetProfiles, &main), 0);
  ASSERT_EQ(kv(KV_GetProfiles, &sub), 0);
  EXPECT_EQ(kv(KV_GetProfiles, &third), -1);  // no third profile

  EXPECT_EQ(str(main.token), "Profile_1");
  EXPECT_EQ(str(main.VideoEncoderConfiguration.Encoding), "H264");
  EXPECT_EQ(main.VideoEncoderConfiguration.Resolution.Width, 1920);
  EXPECT_EQ(main.VideoEncoderConfiguration.Resolution.Height, 1080);
  EXPECT_EQ(sub.VideoEncoderConfiguration.Resolution.Width, 640);
  EXPECT_EQ(sub.VideoEncoderConfiguration.Resolution.Height, 360);
  // Shared configurations count both profiles.
  EXPECT_EQ(main.VideoSourceConfiguration.UseCount, 2);
  EXPECT_EQ(main.VideoEncoderConfiguration.UseCount, 1);
  EXPECT_EQ(str(main.VideoSourceConfiguration.SourceToken), "VideoSource_1");
  EXPECT_EQ(str(main.AudioSourceConfiguration.SourceToken), "AudioSource_1");
  EXPECT_EQ(str(main.AudioEncoderConfiguration.Encoding), "G711");
  EXPECT_EQ(str(main.PTZConfiguration.token), "PTZConfig_1");
  EXPECT_EQ(str(main.PTZConfiguration.NodeToken), "PTZNode_1");
  EXPECT_EQ(main.PTZConfiguration.PanTiltLimits.XRange.Max, 1000);
  EXPECT_EQ(main.PTZConfiguration.PanTiltLimits.XRange.Min, -1000);
  EXPECT_EQ(main.PTZConfiguration.UseCount, 2);
}

TEST_F(Commands, ProfilesAreCreatedFilledEmptiedAndDeleted) {
  ONVIF_PROFILES_S created = profile("Night");
  put(created.Name, "Night view");
  EXPECT_EQ(kv(KV_CreateProfile, &created), 0);
  EXPECT_EQ(str(created.token), "Night");
  EXPECT_EQ(str(created.Name), "Night view");
  EXPECT_EQ(created.VideoEncoderConfiguration.token[0], 0) << "a new profile holds no configuration";

  ONVIF_PROFILES_S again = profile("Night");
  bool closed = false;
  EXPECT_EQ(rawexchange(7654, frame(kMagic, 97, sizeof again, bytesof(again)), 5000, &closed), "")
      << "a second profile of that token is not created";

  ONVIF_VIDEO_SOURCE_CONFIGURATION_S vsc{};
  put(vsc.token, "Night");
  put(vsc.SourceToken, "VideoSourceConfig_1");  // the configuration token travels at offset 132
  EXPECT_EQ(kv(KV_AddVideoSourceConfiguration, &vsc), 0);
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S vec{};
  put(vec.token, "Night");
  put(vec.Name, "VideoEncoderConfig_2");
  EXPECT_EQ(kv(KV_AddVideoEncoderConfiguration, &vec), 0);
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S asc{};
  put(asc.token, "Night");
  put(asc.Name, "AudioSourceConfig_1");
  EXPECT_EQ(kv(KV_AddAudioSourceConfiguration, &asc), 0);
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S aec{};
  put(aec.token, "Night");
  put(aec.Name, "AudioEncoderConfig_1");
  EXPECT_EQ(kv(KV_AddAudioEncoderConfiguration, &aec), 0);
  ONVIF_PROFILE_PTZ_CONFIGURATION_S ptz{};
  put(ptz.token, "Night");
  put(ptz.Name, "PTZConfig_1");
  EXPECT_EQ(kv(KV_AddPTZConfiguration, &ptz), 0);
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S unknown{};
  put(unknown.token, "Night");
  put(unknown.Name, "NoSuchEncoder");
  EXPECT_EQ(kv(KV_AddVideoEncoderConfiguration, &unknown), 0);

  ONVIF_PROFILES_S got = profile("Night");
  ASSERT_EQ(kv(KV_GetProfile, &got), 0);
  EXPECT_EQ(str(got.VideoSourceConfiguration.token), "VideoSourceConfig_1");
  EXPECT_EQ(got.VideoSourceConfiguration.UseCount, 3);
  EXPECT_EQ(str(got.VideoEncoderConfiguration.token), "VideoEncoderConfig_2");
  EXPECT_EQ(got.VideoEncoderConfiguration.UseCount, 2);
  EXPECT_EQ(str(got.AudioSourceConfiguration.token), "AudioSourceConfig_1");
  EXPECT_EQ(str(got.AudioEncoderConfiguration.token), "AudioEncoderConfig_1");
  EXPECT_EQ(str(got.PTZConfiguration.token), "PTZConfig_1");
  EXPECT_EQ(str(got.PTZConfiguration.Name), "PTZConfig_1");

  EXPECT_EQ(kv(KV_RemoveVideoSourceConfiguration, &vsc), 0);
  EXPECT_EQ(kv(KV_RemoveVideoEncoderConfiguration, &vec), 0);
  EXPECT_EQ(kv(KV_RemoveAudioSourceConfiguration, &asc), 0);
  EXPECT_EQ(kv(KV_RemoveAudioEncoderConfiguration, &aec), 0);
  EXPECT_EQ(kv(KV_RemovePTZConfiguration, &ptz), 0);
  got = profile("Night");
  ASSERT_EQ(kv(KV_GetProfile, &got), 0);
  EXPECT_EQ(bytesof(got), bytesof(created)) << "every configuration removed again";

  ONVIF_PROFILE_TOKEN_S gone{};
  put(gone.ProfileToken, "Night");
  EXPECT_EQ(kv(KV_DeleteProfile, &gone), 0);
  got = profile("Night");
  EXPECT_EQ(kv(KV_GetProfile, &got), -1);
  put(gone.ProfileToken, "Night");
  EXPECT_EQ(kv(KV_DeleteProfile, &gone), -1) << "nothing left to delete";
  ONVIF_PROFILES_S third{};
  third.index = 2;
  EXPECT_EQ(kv(KV_GetProfiles, &third), -1);
}

// The media lists carry their index in UseCount; an empty token ends them.
TEST_F(Commands, ConfigurationListsFollowTheIndex) {
  const auto encoders = [](const std::string& token) {
    std::vector<std::string> list;
    for (int i = 0; i < 20; ++i) {
      ONVIF_VIDEO_ENCODER_CONFIGURATION_S r{};
      put(r.token, token);
      r.UseCount = i;
      EXPECT_EQ(kv(KV_GetVideoEncoderConfigurations, &r), 684);
      if (r.token[0] == 0) break;
      list.push_back(str(r.token));
    }
    return list;
  };
  EXPECT_EQ(encoders(""), (std::vector<std::string>{"VideoEncoderConfig_1", "VideoEncoderConfig_2"}));
  EXPECT_EQ(encoders("Profile_2"), encoders("")) << "compatible with a profile: all of them";
  EXPECT_EQ(encoders("VideoEncoderConfig_2"), (std::vector<std::string>{"VideoEncoderConfig_2"}));
  EXPECT_EQ(encoders("Nothing"), std::vector<std::string>{});

  ONVIF_VIDEO_SOURCE_CONFIGURATION_S vsc{};
  EXPECT_EQ(kv(KV_GetVideoSourceConfiguration, &vsc), 0);
  EXPECT_EQ(str(vsc.SourceToken), "VideoSource_1");
  EXPECT_EQ(vsc.Bounds.width, 1920);
  vsc = {};
  vsc.UseCount = 1;
  EXPECT_EQ(kv(KV_GetCompatibleVideoSourceConfigurations, &vsc), 0);
  EXPECT_EQ(vsc.token[0], 0);

  ONVIF_AUDIO_SOURCE_CONFIGURATION_S asc{};
  put(asc.token, "AudioSourceConfig_1");
  EXPECT_EQ(kv(KV_GetAudioSourceConfiguration, &asc), 0);
  EXPECT_EQ(str(asc.SourceToken), "AudioSource_1");
  EXPECT_EQ(asc.UseCount, 2);
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S aec{};
  aec.UseCount = 1;
  EXPECT_EQ(kv(KV_GetAudioEncoderConfiguration, &aec), 0);
  EXPECT_EQ(aec.token[0], 0);

  // Setters replace a configuration found by its token.
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S changed = filled<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(6);
  put(changed.token, "VideoEncoderConfig_2");
  EXPECT_EQ(kv(KV_SetVideoEncoderConfiguration, &changed), 0);
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S back{};
  put(back.token, "VideoEncoderConfig_2");
  EXPECT_EQ(kv(KV_GetVideoEncoderConfigurations, &back), 684);
  changed.UseCount = 1;  // counted by the daemon, not stored
  EXPECT_EQ(bytesof(back), bytesof(changed));
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S first{};
  EXPECT_EQ(kv(KV_GetVideoEncoderConfiguration, &first), 0);
  EXPECT_EQ(str(first.token), "VideoEncoderConfig_1");

  ONVIF_VIDEO_SOURCE_CONFIGURATION_S source = filled<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(7);
  put(source.token, "VideoSourceConfig_1");
  EXPECT_EQ(kv(KV_SetVideoSourceConfiguration, &source), 0);
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S audio = filled<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(8);
  put(audio.token, "AudioSourceConfig_1");
  EXPECT_EQ(kv(KV_SetAudioSourceConfiguration, &audio), 0);
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S audioenc = filled<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(9);
  put(audioenc.token, "AudioEncoderConfig_1");
  EXPECT_EQ(kv(KV_SetAudioEncoderConfiguration, &audioenc), 0);
  ONVIF_PROFILES_S main{};
  ASSERT_EQ(kv(KV_GetProfiles, &main), 0);
  source.UseCount = 2;
  EXPECT_EQ(bytesof(main.VideoSourceConfiguration), bytesof(source));
  EXPECT_EQ(str(main.AudioSourceConfiguration.Name), str(audio.Name));
  EXPECT_EQ(main.AudioSourceConfiguration.ForcePersistence, 0) << "a request flag, not kept";
  EXPECT_EQ(main.AudioEncoderConfiguration.Bitrate, audioenc.Bitrate);
}

TEST_F(Commands, SourcesAndOptionsAnswerWithTheRequestTokens) {
  ONVIF_VIDEO_SOURCE_S video{};
  EXPECT_EQ(kv(KV_GetVideoSources, &video), 0);
  EXPECT_EQ(str(video.token), "VideoSource_1");
  EXPECT_EQ(video.Resolution.Width, 1920);
  EXPECT_EQ(video.Imaging.Brightness, 50);
  ONVIF_AUDIO_SOURCE_S audio{};
  EXPECT_EQ(kv(KV_GetAudioSources, &audio), 0);
  EXPECT_EQ(str(audio.token), "AudioSource_1");
  EXPECT_EQ(audio.Channels, 1);

  ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S vo{};
  put(vo.ConfigurationToken, "c");
  put(vo.ProfileToken, "p");
  EXPECT_EQ(kv(KV_GetVideoSourceConfigurationOptions, &vo), 0);
  EXPECT_EQ(str(vo.ConfigurationToken), "c");
  EXPECT_EQ(str(vo.ProfileToken), "p");
  EXPECT_EQ(vo.BoundsRange.WidthRange.Max, 1920);
  EXPECT_EQ(str(vo.VideoSourceTokensAvailable), "VideoSource_1");
  ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S ao{};
  put(ao.ProfileToken, "p");
  EXPECT_EQ(kv(KV_GetAudioSourceConfigurationOptions, &ao), 0);
  EXPECT_EQ(str(ao.ProfileToken), "p");
  EXPECT_EQ(str(ao.InputTokensAvailable), "AudioSource_1");
  ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S eo{};
  put(eo.ConfigurationToken, "c");
  EXPECT_EQ(kv(KV_GetAudioEncoderConfigurationOptions, &eo), 0);
  EXPECT_EQ(str(eo.ConfigurationToken), "c");
  EXPECT_EQ(str(eo.Encoding), "G711");
}

// ---- PTZ --------------------------------------------------------------------------

ONVIF_PTZ_STATUS_S status() {
  ONVIF_PTZ_STATUS_S s{};
  EXPECT_EQ(kv(KV_GetPTZStatus, &s), 0);
  return s;
}

std::vector<int> where(const ONVIF_PTZ_STATUS_S& s) {
  return {s.Position.PanTilt.x, s.Position.PanTilt.y, s.Position.Zoom.x};
}

ONVIF_PTZ_MOVE_S move(int x, int y, int zoom) {
  ONVIF_PTZ_MOVE_S m{};
  put(m.ProfileToken, "Profile_1");
  m.target.PanTilt.x = x;
  m.target.PanTilt.y = y;
  m.target.Zoom.x = zoom;
  return m;
}

TEST_F(Commands, PtzListsFollowTheSelectorAndContinuation) {
  ONVIF_PTZ_NODE_S node{};
  put(node.token, "PTZNode_1");
  put(node.Name, "PTZNode_1");
  std::vector<std::string> nodes;
  for (int s = 0; (s = kv(KV_GetNodes, &node, s)) != 0 && nodes.size() < 10;) nodes.push_back(str(node.token));
  EXPECT_EQ(nodes, std::vector<std::string>{"PTZNode_1"});
  node = {};
  ASSERT_NE(kv(KV_GetNodes, &node, 0), 0);
  EXPECT_EQ(str(node.SupportedPTZSpaces.AbsolutePanTiltPositionSpace.URI),
            "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace");
  EXPECT_EQ(node.SupportedPTZSpaces.AbsolutePanTiltPositionSpace.XRange.Min, -1000);
  EXPECT_EQ(node.SupportedPTZSpaces.AbsolutePanTiltPositionSpace.XRange.Max, 1000);
  EXPECT_EQ(node.SupportedPTZSpaces.AbsoluteZoomPositionSpace.XRange.Min, 0);
  EXPECT_EQ(str(node.SupportedPTZSpaces.ZoomSpeedSpace.URI),
            "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace");
  EXPECT_EQ(node.HomeSupported, 1);

  ONVIF_PTZ_CONFIGURATION_S configuration{};
  std::vector<std::string> configurations;
  for (int s = 0; (s = kv(KV_GetPTZConfiguration, &configuration, s)) != 0 && configurations.size() < 10;)
    configurations.push_back(str(configuration.token));
  EXPECT_EQ(configurations, std::vector<std::string>{"PTZConfig_1"});

  // Selector -1 looks the configuration of a node up.
  configuration = {};
  put(configuration.NodeToken, "PTZNode_1");
  EXPECT_NE(kv(KV_GetPTZConfiguration, &configuration, -1), 0);
  EXPECT_EQ(str(configuration.token), "PTZConfig_1");
  configuration = {};
  put(configuration.NodeToken, "PTZNode_9");
  EXPECT_EQ(kv(KV_GetPTZConfiguration, &configuration, -1), 0);

  ONVIF_PTZ_CONFIGURATION_OPTIONS_S options{};
  EXPECT_EQ(kv(KV_GetPTZConfigurationOptions, &options), 0);
  EXPECT_EQ(str(options.Spaces.ContinuousPanTiltVelocitySpace.URI),
            "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace");

  // A stored configuration shows in the list and, in the profile's layout,
  // in the profiles that hold it.
  ONVIF_PTZ_CONFIGURATION_S changed = filled<ONVIF_PTZ_CONFIGURATION_S>(2);
  put(changed.token, "PTZConfig_1");
  put(changed.NodeToken, "PTZNode_1");
  EXPECT_EQ(kv(KV_SetPTZConfiguration, &changed), 0);
  configuration = {};
  put(configuration.NodeToken, "PTZNode_1");
  ASSERT_NE(kv(KV_GetPTZConfiguration, &configuration, -1), 0);
  EXPECT_EQ(str(configuration.DefaultPTZTimeout), str(changed.DefaultPTZTimeout));
  EXPECT_EQ(configuration.PanTiltLimits.YRange.Max, changed.PanTiltLimits.YRange.Max);
  EXPECT_EQ(configuration.ForcePersistence[0], 0);
  ONVIF_PROFILES_S p = profile("Profile_2");
  ASSERT_EQ(kv(KV_GetProfile, &p), 0);
  EXPECT_EQ(p.PTZConfiguration.PanTiltLimits.YRange.Max, changed.PanTiltLimits.YRange.Max);
  EXPECT_EQ(p.PTZConfiguration.DefaultPTZSpeed.Zoom.x, changed.DefaultPTZSpeed.Zoom.x);
  EXPECT_EQ(str(p.PTZConfiguration.DefaultAbsoluteZoomPositionSpace), str(changed.DefaultAbsoluteZoomPositionSpace));
}

TEST_F(Commands, MovesChangeTheStatus) {
  EXPECT_EQ(where(status()), (std::vector<int>{0, 0, 0}));
  ONVIF_PTZ_MOVE_S m = move(1, -1, 1);
  EXPECT_EQ(kv(KV_AbsoluteMove, &m), 0);
  ONVIF_PTZ_STATUS_S s = status();
  EXPECT_EQ(where(s), (std::vector<int>{1, -1, 1}));
  EXPECT_EQ(str(s.MoveStatus.PanTilt), "IDLE");
  EXPECT_EQ(str(s.Position.PanTilt.space), "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace");
  EXPECT_NE(str(s.UtcTime), "");

  m = move(-5000, 7000, 900);  // beyond the node's ranges
  EXPECT_EQ(kv(KV_AbsoluteMove, &m), 0);
  EXPECT_EQ(where(status()), (std::vector<int>{-1000, 1000, 100}));
  m = move(1000, -1000, -100);
  EXPECT_EQ(kv(KV_RelativeMove, &m), 0);
  EXPECT_EQ(where(status()), (std::vector<int>{0, 0, 0}));

  ONVIF_PTZ_CONTINUOUS_MOVE_S c{};
  put(c.ProfileToken, "Profile_1");
  c.Velocity.PanTilt.x = 1;
  EXPECT_EQ(kv(KV_ContinuousMove, &c), 0);
  EXPECT_EQ(str(status().MoveStatus.PanTilt), "MOVING");
  EXPECT_EQ(str(status().MoveStatus.Zoom), "IDLE");
  ONVIF_PTZ_STOP_S stop{};
  put(stop.ProfileToken, "Profile_1");  // PanTilt and Zoom 0, as "true" arrives: stop both
  EXPECT_EQ(kv(KV_PTZStop, &stop), 0);
  EXPECT_EQ(str(status().MoveStatus.PanTilt), "IDLE");

  // A continuous move with a time-out ends by itself.
  c.Velocity.Zoom.x = -1;
  put(c.Timeout, "PT0.2S");
  EXPECT_EQ(kv(KV_ContinuousMove, &c), 0);
  EXPECT_EQ(str(status().MoveStatus.Zoom), "MOVING");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(str(status().MoveStatus.Zoom), "IDLE");
  EXPECT_EQ(str(status().MoveStatus.PanTilt), "IDLE");

  // A reboot stops whatever moves.
  put(c.Timeout, "");
  EXPECT_EQ(kv(KV_ContinuousMove, &c), 0);
  EXPECT_EQ(kv(KV_SystemReboot), 0);
  EXPECT_EQ(str(status().MoveStatus.PanTilt), "IDLE");
  EXPECT_NE(logwith("SystemReboot: reboot").find("SystemReboot: reboot"), std::string::npos);
}

TEST_F(Commands, PresetsAreSetListedUsedAndRemoved) {
  const auto presets = [] {
    std::vector<std::pair<std::string, std::vector<int>>> list;
    ONVIF_PTZ_PRESET_S r{};
    put(r.ProfileToken, "Profile_1");
    for (int s = 0; (s = kv(KV_GetPresets, &r, s)) != 0 && list.size() < 100;)
      list.emplace_back(str(r.listedToken),
                        std::vector<int>{r.listedPosition.PanTilt.x, r.listedPosition.PanTilt.y, r.listedPosition.Zoom.x});
    return list;
  };
  const auto preset = [](const std::string& token, const std::string& name) {
    ONVIF_PTZ_PRESET_S r{};
    put(r.ProfileToken, "Profile_1");
    put(r.PresetToken, token);
    put(r.PresetName, name);
    return r;
  };
  ASSERT_EQ(presets().size(), 2u);
  EXPECT_EQ(presets()[0].first, "Preset_1");

  ONVIF_PTZ_MOVE_S m = move(1, 1, 0);
  EXPECT_EQ(kv(KV_AbsoluteMove, &m), 0);
  ONVIF_PTZ_PRESET_S door = preset("", "Door");
  EXPECT_EQ(kv(KV_SetPreset, &door), 0);
  auto list = presets();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2], std::make_pair(std::string("Preset_3"), std::vector<int>{1, 1, 0}));

  ONVIF_PTZ_PRESET_S go = preset("Preset_2", "");
  EXPECT_EQ(kv(KV_GotoPreset, &go), 0);
  EXPECT_EQ(where(status()), (std::vector<int>{1000, -1000, 100}));
  ONVIF_PTZ_PRESET_S byname = preset("", "Door");
  EXPECT_EQ(kv(KV_GotoPreset, &byname), 0);
  EXPECT_EQ(where(status()), (std::vector<int>{1, 1, 0}));

  ONVIF_PTZ_PRESET_S overwrite = preset("Preset_1", "");
  EXPECT_EQ(kv(KV_SetPreset, &overwrite), 0);  // Preset_1 now where the head is
  EXPECT_EQ(presets()[0].second, (std::vector<int>{1, 1, 0}));
  ONVIF_PTZ_PRESET_S remove = preset("Preset_3", "");
  EXPECT_EQ(kv(KV_RemovePreset, &remove), 0);
  EXPECT_EQ(presets().size(), 2u);

  // Home position.
  ONVIF_PTZ_PRESET_S home = preset("", "");
  EXPECT_EQ(kv(KV_SetHomePosition, &home), 0);
  m = move(-1, -1, 0);
  EXPECT_EQ(kv(KV_AbsoluteMove, &m), 0);
  EXPECT_EQ(kv(KV_GotoHomePosition, &home), 0);
  EXPECT_EQ(where(status()), (std::vector<int>{1, 1, 0}));

  ONVIF_PTZ_AUXILIARY_S aux{};
  put(aux.ProfileToken, "Profile_1");
  put(aux.AuxiliaryData, "tt:Wiper|On");
  EXPECT_EQ(kv(KV_SendAuxiliaryCommand, &aux), 0);
  const std::string done = "SendAuxiliaryCommand: auxiliary command \"tt:Wiper|On\" done";
  EXPECT_NE(logwith(done).find(done), std::string::npos);
}

// ---- imaging --------------------------------------------------------------------------

TEST_F(Commands, ImagingSettingsPersistAndTheFocusMoves) {
  ONVIF_IMAGING_SETTINGS_S settings = filled<ONVIF_IMAGING_SETTINGS_S>(3);
  put(settings.VideoSourceToken, "VideoSource_1");
  EXPECT_EQ(kv(KV_SetImagingSettings, &settings), 0);
  ONVIF_IMAGING_SETTINGS_S got{};
  put(got.VideoSourceToken, "VideoSource_1");
  EXPECT_EQ(kv(KV_GetImagingSettings, &got), 0);
  EXPECT_EQ(bytesof(got), bytesof(settings));
  ONVIF_VIDEO_SOURCE_S source{};
  EXPECT_EQ(kv(KV_GetVideoSources, &source), 0);
  EXPECT_EQ(source.Imaging.Brightness, settings.Brightness);

  ONVIF_IMAGING_OPTIONS_S options{};
  put(options.VideoSourceToken, "VideoSource_1");
  EXPECT_EQ(kv(KV_GetImagingOptions, &options), 0);
  EXPECT_EQ(options.Brightness.Max, 100);
  ONVIF_IMAGING_MOVE_OPTIONS_S moveoptions{};
  put(moveoptions.VideoSourceToken, "VideoSource_1");
  EXPECT_EQ(kv(KV_GetMoveOptions, &moveoptions), 0);
  EXPECT_EQ(moveoptions.Absolute.Position.Max, 100);

  const auto focus = [] {
    ONVIF_IMAGING_STATUS_S s{};
    put(s.VideoSourceToken, "VideoSource_1");
    EXPECT_EQ(kv(KV_GetImagingStatus, &s), 0);
    return std::make_pair(s.Position, str(s.MoveStatus));
  };
  ONVIF_IMAGING_MOVE_S m{};
  put(m.VideoSourceToken, "VideoSource_1");
  m.Absolute.Position = 40;
  EXPECT_EQ(kv(KV_ImagingMove, &m), 0);
  EXPECT_EQ(focus(), std::make_pair(40, std::string("IDLE")));
  m = {};
  put(m.VideoSourceToken, "VideoSource_1");
  m.Relative.Distance = 500;  // beyond the range: to its end
  EXPECT_EQ(kv(KV_ImagingMove, &m), 0);
  EXPECT_EQ(focus(), std::make_pair(100, std::string("IDLE")));
  m = {};
  put(m.VideoSourceToken, "VideoSource_1");
  m.Continuous.Speed = -3;
  EXPECT_EQ(kv(KV_ImagingMove, &m), 0);
  EXPECT_EQ(focus().second, "MOVING");
  ONVIF_IMAGING_MOVE_OPTIONS_S stop{};
  put(stop.VideoSourceToken, "VideoSource_1");
  EXPECT_EQ(kv(KV_ImagingStop, &stop), 0);
  EXPECT_EQ(focus().second, "IDLE");
}

// ---- events, system signals and the rest -------------------------------------------

TEST_F(Commands, EventsAndSignalsAreLoggedAndActedOn) {
  ONVIF_EVENT_SUBSCRIPTION_S subscription{};
  EXPECT_EQ(kv(KV_CreatePullPointSubscription, &subscription), 0);
  // Nothing queued: no message.  Two queued (configd event): each once, in
  // order, with the time it was queued.
  ONVIF_EVENT_MESSAGES_S messages{};
  EXPECT_EQ(kv(KV_PullMessages, &messages), 0);
  EXPECT_EQ(str(messages.Topic), "");
  for (const char* value : {"true", "false"}) {
    ONVIF_EVENT_MESSAGES_S raised{};
    put(raised.Topic, "tns1:VideoSource/MotionAlarm");
    put(raised.DataItem.Name, "State");
    put(raised.DataItem.Value, value);
    ipc::newrequest();
    EXPECT_GE(ipcrequest(configd::kQueueEvent.code, &raised, sizeof raised, nullptr, 0), 0);
  }
  for (const char* value : {"true", "false"}) {
    messages = ONVIF_EVENT_MESSAGES_S{};
    EXPECT_EQ(kv(KV_PullMessages, &messages), 0);
    EXPECT_EQ(str(messages.Topic), "tns1:VideoSource/MotionAlarm");
    EXPECT_EQ(str(messages.DataItem.Value), value);
    EXPECT_EQ(std::strlen(messages.UtcTime), 20u);  // 2024-01-01T00:00:00Z
  }
  messages = ONVIF_EVENT_MESSAGES_S{};
  EXPECT_EQ(kv(KV_PullMessages, &messages), 0);
  EXPECT_EQ(str(messages.Topic), "");
  EXPECT_EQ(kv(KV_SetSynchronizationPoint), 0);
  ONVIF_EVENT_PROPERTIES_S properties{};
  EXPECT_EQ(kv(KV_GetEventProperties, &properties), 0);
  EXPECT_EQ(kv(KV_UpgradeSystemFirmware), 0);
  ONVIF_SYSTEM_BACKUP_S backup{};
  EXPECT_EQ(kv(KV_RestoreSystem, &backup), 0);
  ONVIF_OPAQUE_644_S opaque{};
  EXPECT_EQ(kv(KV_Command112, &opaque), 0);
  EXPECT_EQ(kv(KV_Command113, &opaque), 0);
  ONVIF_OPAQUE_536_S opaque2{};
  EXPECT_EQ(kv(KV_Command114, &opaque2), 0);
  EXPECT_EQ(kv(KV_Command115, &opaque2), 0);
  EXPECT_EQ(kv(KV_Command255, "hello\ncamera"), 0);
  // Each connection's thread logs once its client has closed, so the lines
  // may come in any order.
  for (const char* line : {"CreatePullPointSubscription: pull-point subscription created",
                           "SetSynchronizationPoint: synchronization point", "UpgradeSystemFirmware: firmware upgrade requested",
                           "RestoreSystem: restore requested", "Command112: accepted 644 bytes",
                           "Command255: message \"hello\\x0acamera\""})
    EXPECT_NE(logwith(line).find(line), std::string::npos) << line;
}

TEST_F(Commands, FactoryDefaultResetsTheCamera) {
  ONVIF_HOSTNAME_S name{};
  put(name.Name, "renamed");
  EXPECT_EQ(kv(KV_SetHostname, &name), 0);
  ONVIF_PROFILE_TOKEN_S token{};
  put(token.ProfileToken, "Profile_2");
  EXPECT_EQ(kv(KV_DeleteProfile, &token), 0);
  const auto profiles = [] {
    ONVIF_PROFILES_S second{};
    second.index = 1;
    return kv(KV_GetProfiles, &second) == 0 ? str(second.token) : std::string();
  };
  ASSERT_EQ(profiles(), "");

  ONVIF_FACTORY_DEFAULT_S soft{};
  std::memcpy(soft.FactoryDefault, "Soft", 4);
  EXPECT_EQ(kv(KV_SetSystemFactoryDefault, &soft), 0);
  EXPECT_EQ(profiles(), "Profile_2");
  ONVIF_HOSTNAME_S got{};
  ASSERT_EQ(kv(KV_GetHostname, &got), 0);
  EXPECT_EQ(str(got.Name), "renamed") << "a soft reset keeps the network settings";

  ONVIF_FACTORY_DEFAULT_S hard{};
  std::memcpy(hard.FactoryDefault, "Hard", 4);
  EXPECT_EQ(kv(KV_SetSystemFactoryDefault, &hard), 0);
  ASSERT_EQ(kv(KV_GetHostname, &got), 0);
  EXPECT_EQ(str(got.Name), "ipc-2000");
}

}  // namespace
}  // namespace configdtest
