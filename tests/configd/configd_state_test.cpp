// configd's state file: kept across restarts, refused when damaged, never
// left broken by a daemon killed while it writes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ipc/kv.h"
#include "tests/configd/fixture.h"

namespace configdtest {
namespace {

using State = ConfigdTest;

TEST_F(State, ChangesSurviveARestart) {
  ONVIF_HOSTNAME_S hostname = filled<ONVIF_HOSTNAME_S>(1);
  EXPECT_EQ(kv(KV_SetHostname, &hostname), 0);
  ONVIF_NTP_S ntp = filled<ONVIF_NTP_S>(2);
  EXPECT_EQ(kv(KV_SetNTP, &ntp), 0);
  ONVIF_SCOPE_S scope{};
  put(scope.ScopeItem, "onvif://www.onvif.org/location/room/42");
  EXPECT_EQ(kv(KV_AddScopes, &scope), 0);
  ONVIF_PROFILES_S created{};
  created.index = 3;
  put(created.token, "Kept");
  put(created.Name, "Kept");
  EXPECT_EQ(kv(KV_CreateProfile, &created), 0);
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S add{};
  put(add.token, "Kept");
  put(add.Name, "VideoEncoderConfig_2");
  EXPECT_EQ(kv(KV_AddVideoEncoderConfiguration, &add), 0);
  ONVIF_PTZ_MOVE_S move{};
  put(move.ProfileToken, "Profile_1");
  move.target.PanTilt.x = -1;
  move.target.Zoom.x = 1;
  EXPECT_EQ(kv(KV_AbsoluteMove, &move), 0);
  ONVIF_PTZ_PRESET_S preset{};
  put(preset.ProfileToken, "Profile_1");
  put(preset.PresetName, "Gate");
  EXPECT_EQ(kv(KV_SetPreset, &preset), 0);
  ONVIF_IMAGING_SETTINGS_S imaging = filled<ONVIF_IMAGING_SETTINGS_S>(3);
  put(imaging.VideoSourceToken, "VideoSource_1");
  EXPECT_EQ(kv(KV_SetImagingSettings, &imaging), 0);
  // A text that is not UTF-8 keeps its bytes.
  ONVIF_DYNAMICDNS_S ddns{};
  put(ddns.Name, "caf\xe9\xff");
  EXPECT_EQ(kv(KV_SetDynamicDNS, &ddns), 0);

  const auto snapshot = [] {
    std::string s;
    ONVIF_HOSTNAME_S h{};
    kv(KV_GetHostname, &h);
    ONVIF_NTP_S n{};
    kv(KV_GetNTP, &n);
    ONVIF_SCOPES_S sc{};
    kv(KV_GetScopes, &sc);
    ONVIF_PROFILES_S p{};
    p.index = 3;
    put(p.token, "Kept");
    kv(KV_GetProfile, &p);
    ONVIF_PTZ_STATUS_S st{};
    kv(KV_GetPTZStatus, &st);
    std::memset(st.UtcTime, 0, sizeof st.UtcTime);
    ONVIF_PTZ_PRESET_S pr{};
    for (int sel = 0; (sel = kv(KV_GetPresets, &pr, sel)) != 0 && sel < 100;) s += bytesof(pr);
    ONVIF_IMAGING_SETTINGS_S im{};
    put(im.VideoSourceToken, "VideoSource_1");
    kv(KV_GetImagingSettings, &im);
    ONVIF_DYNAMICDNS_S d{};
    kv(KV_GetDynamicDNS, &d);
    return s + bytesof(h) + bytesof(n) + bytesof(sc) + bytesof(p) + bytesof(st) + bytesof(im) + bytesof(d);
  };
  const std::string before = snapshot();
  EXPECT_NE(before.find("Kept"), std::string::npos);
  EXPECT_NE(before.find("Gate"), std::string::npos);
  EXPECT_NE(before.find("caf\xe9\xff"), std::string::npos);

  restartdaemon();
  EXPECT_EQ(snapshot(), before);
  // Human-readable, named by the records' field lists.
  const std::string file = state();
  EXPECT_NE(file.find("\"hostname\": {"), std::string::npos);
  EXPECT_NE(file.find("\"Resolution.Width\": 1920"), std::string::npos);
  EXPECT_NE(file.find("\"VideoEncoderConfiguration\": \"VideoEncoderConfig_2\""), std::string::npos);
}

// A profile whose token and name hold bytes that are not UTF-8 (as the CGI
// passes a Name of "a%FFb"): created, listed, saved in the hex form, and
// read back after a restart.
TEST_F(State, AProfileNameThatIsNotUtf8IsKept) {
  ONVIF_PROFILES_S created{};
  created.index = 3;
  put(created.token, "Tok\xfe");
  put(created.Name, "a\xff" "b");
  ASSERT_EQ(kv(KV_CreateProfile, &created), 0);
  EXPECT_EQ(str(created.token), "Tok\xfe");
  EXPECT_EQ(str(created.Name), "a\xff" "b");
  const auto third = [] {
    ONVIF_PROFILES_S p{};
    p.index = 2;
    EXPECT_EQ(kv(KV_GetProfiles, &p), 0);
    return str(p.Name);
  };
  EXPECT_EQ(third(), "a\xff" "b");
  ONVIF_PROFILES_S first{};
  EXPECT_EQ(kv(KV_GetProfiles, &first), 0) << "still serving";
  EXPECT_EQ(str(first.token), "Profile_1");

  const std::string file = state();
  EXPECT_TRUE(nlohmann::json::accept(file)) << file;
  EXPECT_NE(file.find("\"Name\": {\n          \"hex\": \"61ff62\""), std::string::npos) << file;
  restartdaemon();
  EXPECT_EQ(third(), "a\xff" "b");
  EXPECT_EQ(log().find("refusing to start"), std::string::npos) << log();
}

TEST_F(State, ADamagedStateFileIsRefusedAndKept) {
  ASSERT_EQ(daemon_.stop(), 0);
  const std::string good = state();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string content;
    const char* message;  // part of the log
  };
  const std::vector<Case> cases = {
      {"empty", "", "not a JSON document"},
      {"cut in half", good.substr(0, good.size() / 2), "not a JSON document"},
      {"not JSON", "hostname = camera\n", "not a JSON document"},
      {"bytes", std::string("\x00\x01\xfe{", 4), "not a JSON document"},
      {"a list", "[]", "expected a JSON object"},
      {"no version", replaced("\"version\": 1", "\"version\": 7"), "version"},
      {"wrong type", replaced("\"Name\": \"ipc-2000\"", "\"Name\": 5"), "device.hostname.Name: expected a text"},
      {"text too long", replaced("\"Name\": \"ipc-2000\"", "\"Name\": \"" + std::string(80, 'x') + "\""),
       "device.hostname.Name: text of 80 bytes does not fit its 68-byte field"},
      {"number out of range", replaced("\"HomeSupported\": 1", "\"HomeSupported\": 256"), "HomeSupported"},
      {"unknown field", replaced("\"Name\": \"ipc-2000\"", "\"Nmae\": \"ipc-2000\""), "device.hostname.Nmae: no such field"},
      {"unknown section", replaced("\"device\": {", "\"devices\": {"), "devices: no such section"},
      {"missing configuration",
       replaced("\"VideoEncoderConfiguration\": \"VideoEncoderConfig_2\"", "\"VideoEncoderConfiguration\": \"Gone\""),
       "no configuration with token Gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writefile(statepath(), c.content);
    const std::size_t logged = log().size();
    EXPECT_EQ(ConfigdProcess::runtoend({"--state", statepath()}, logpath()), 1);
    const std::string said = log().substr(logged);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_NE(said.find("refusing to start"), std::string::npos) << said;
    EXPECT_EQ(said.find("serving"), std::string::npos) << said;
    EXPECT_EQ(state(), c.content) << "the file is kept as it was";
  }

  // Something that is not a file.
  const std::string directory = dir_.file("adirectory");
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  EXPECT_EQ(ConfigdProcess::runtoend({"--state", directory}, logpath()), 1);

  writefile(statepath(), good);
  startdaemon();
}

// A save that cannot be written: the command is refused (no reply), the
// daemon says why, and both the file and what the daemon answers stay as
// they were.
class Saves : public ConfigdTest {
 protected:
  void expectrefusedsave(const std::string& cause);
};

void Saves::expectrefusedsave(const std::string& cause) {
  SCOPED_TRACE(cause);
  const std::string before = state();
  ONVIF_HOSTNAME_S old{};
  ASSERT_EQ(kv(KV_GetHostname, &old), 0);
  ONVIF_HOSTNAME_S longer{};
  put(longer.Name, "a-longer-name-than-the-built-in-one-" + std::string(24, 'y'));
  bool closed = false;
  EXPECT_EQ(rawexchange(7654, frame(kMagic, 21, 72, bytesof(longer)), 2000, &closed), "");
  EXPECT_TRUE(closed) << "the connection is closed without a reply";
  EXPECT_NE(logwith("the state cannot be saved").find("SetHostname: the state cannot be saved"),
            std::string::npos)
      << log();
  EXPECT_EQ(state(), before);
  ONVIF_HOSTNAME_S now{};
  ASSERT_EQ(kv(KV_GetHostname, &now), 0);
  EXPECT_EQ(bytesof(now), bytesof(old));
}

// The disk fills during the write: the daemon may make no file larger than
// the state file is now (a file size limit, with the signal it raises
// ignored, so the write fails as on a full disk).
TEST_F(Saves, AFullDiskKeepsTheOldState) {
  ASSERT_EQ(daemon_.stop(), 0);
  struct stat st {};
  ASSERT_EQ(stat(statepath().c_str(), &st), 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = static_cast<rlim_t>(st.st_size);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  startdaemon();  // inherits both
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  expectrefusedsave("full disk");
  EXPECT_NE(log().find("File too large"), std::string::npos) << log();
  EXPECT_FALSE(std::ifstream(statepath() + ".tmp").good()) << "the temporary file is left behind";
}

// The temporary file cannot be created beside the state file, as in a
// read-only folder (a directory in its place, so that it holds for root
// too).
TEST_F(Saves, AnUnwritableFolderKeepsTheOldState) {
  ASSERT_EQ(mkdir((statepath() + ".tmp").c_str(), 0755), 0);
  expectrefusedsave("no temporary file");
  EXPECT_NE(log().find("state.json.tmp: Is a directory"), std::string::npos) << log();
  rmdir((statepath() + ".tmp").c_str());
}

// The daemon is killed at random moments while clients change the host
// name.  Every acknowledged change was saved before its reply; the file is
// always whole: the last acknowledged name, or the one that was in flight.
TEST_F(State, AKilledDaemonLeavesTheOldOrTheNewState) {
  std::mt19937 random(20240501);
  int acknowledged = -1;
  int sent = 0;
  // What the file held after the previous restart: the state a round that
  // acknowledges nothing must leave, unless its write in flight got through.
  std::string previous = "ipc-2000";
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<bool> stop{false};
    std::atomic<int> lastack{acknowledged};
    std::atomic<int> inflight{sent};
    std::thread writer([&] {
      for (int i = sent; !stop; ++i) {
        ONVIF_HOSTNAME_S h{};
        put(h.Name, "name-" + std::to_string(i) + "-" + std::string(40, 'x'));
        inflight = i;
        bool closed = false;
        const std::string reply = rawexchange(7654, frame(kMagic, 21, 72, bytesof(h)), 2000, &closed);
        if (reply.size() != 16) break;  // killed
        lastack = i;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 150));
    daemon_.kill();
    stop = true;
    writer.join();
    const bool ackedthisround = lastack != acknowledged;
    acknowledged = lastack;
    sent = inflight + 1;

    startdaemon();  // refuses a broken file
    ONVIF_HOSTNAME_S now{};
    ASSERT_EQ(kv(KV_GetHostname, &now), 0);
    const std::string name = str(now.Name);
    const std::string old =
        ackedthisround ? "name-" + std::to_string(acknowledged) + "-" + std::string(40, 'x') : previous;
    const std::string fresh = "name-" + std::to_string(inflight) + "-" + std::string(40, 'x');
    EXPECT_TRUE(name == old || name == fresh) << name << " after " << old;
    previous = name;
  }
  EXPECT_GT(acknowledged, 0) << "the writer got through";
}

}  // namespace
}  // namespace configdtest
