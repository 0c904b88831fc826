// configd never trusts a frame: bad ones close the connection and change
// nothing, silent clients are dropped, several clients are served at once.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/kv.h"
#include "tests/configd/fixture.h"

namespace configdtest {
namespace {

class Frames : public ConfigdTest {
 protected:
  std::vector<std::string> arguments() const override { return {"--timeout", "300"}; }
};

// Connects and sends bytes, then keeps the connection open (or half-closes
// it) and returns what the daemon sent before it closed.
std::string sendandwait(const std::string& bytes, bool halfclose, bool* closed) {
  *closed = false;
  const int fd = connectloopback(7654);
  if (fd < 0) return "no connection";
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (halfclose) shutdown(fd, SHUT_WR);
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      *closed = true;
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return got;
}

TEST_F(Frames, BadFramesCloseTheConnectionAndChangeNothing) {
  ONVIF_HOSTNAME_S evil{};
  put(evil.Name, "evil");
  const std::string record = bytesof(evil);
  struct Case {
    const char* name;
    std::string bytes;
    bool halfclose;  // the client stops sending
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"wrong magic", frame(0x12345678, 21, 72, record), false, "refused: wrong magic 0x12345678"},
      {"unknown command", frame(kMagic, 19, 72, record), false, "refused: unknown command 19"},
      {"unknown command with a large code", frame(kMagic, 0x10015, 72, record), false, "refused: unknown command"},
      {"length short of the record", frame(kMagic, 21, 71, record.substr(0, 71)), false,
       "refused: SetHostname with 71 bytes (it takes 72)"},
      {"length beyond the record", frame(kMagic, 21, 73, record + "x"), false, "refused: SetHostname with 73 bytes"},
      {"payload for a get", frame(kMagic, 20, 4, "abcd"), false, "refused: GetHostname with 4 bytes (it takes 0)"},
      {"length above 4095", frame(kMagic, 21, 5000, record + std::string(5000 - 72, 'y')), false,
       "announces 5000 bytes"},
      {"negative length", frame(kMagic, 21, -1, record), false, "announces -1 bytes"},
      {"payload cut short", frame(kMagic, 21, 72, record.substr(0, 30)), true,
       "refused: SetHostname cut short after 30 of 72 bytes (the client closed the connection)"},
      {"payload too slow", frame(kMagic, 21, 72, record.substr(0, 30)), false,
       "refused: SetHostname cut short after 30 of 72 bytes (time-out)"},
      {"header cut short", frame(kMagic, 21, 72, "").substr(0, 10), true, "dropped: header cut short after 10 bytes"},
      {"header too slow", frame(kMagic, 21, 72, "").substr(0, 10), false, "dropped: header cut short after 10 bytes (time-out)"},
      {"nothing at all", "", false, "dropped: no frame within 300 ms"},
      {"nothing, then closed", "", true, "dropped: the client sent nothing"},
  };
  const std::string before = state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    EXPECT_EQ(sendandwait(c.bytes, c.halfclose, &closed), "") << "no reply";
    EXPECT_TRUE(closed) << "the daemon closes the connection";
    EXPECT_NE(logwith(c.logged).find(c.logged), std::string::npos) << log();
    // The next client is served, and nothing changed.
    ONVIF_HOSTNAME_S now{};
    EXPECT_EQ(KV_GetHostname(&now), 0);
    EXPECT_EQ(str(now.Name), "ipc-2000");
  }
  EXPECT_EQ(state(), before);
}

class Clients : public ConfigdTest {
 protected:
  // Long enough that the stalled clients below are still waiting.
  std::vector<std::string> arguments() const override { return {"--timeout", "60000"}; }
};

TEST_F(Clients, StalledClientsDoNotBlockTheOthers) {
  std::vector<int> stalled;
  for (int i = 0; i < 9; ++i) {
    const int fd = connectloopback(7654);
    ASSERT_GE(fd, 0);
    const std::string part = frame(kMagic, 21, 72, "").substr(0, 8);
    ASSERT_EQ(send(fd, part.data(), part.size(), MSG_NOSIGNAL), 8);
    stalled.push_back(fd);
  }
  ONVIF_HOSTNAME_S h{};
  put(h.Name, "served");
  EXPECT_EQ(KV_SetHostname(&h), 0);
  ONVIF_HOSTNAME_S got{};
  EXPECT_EQ(KV_GetHostname(&got), 0);
  EXPECT_EQ(str(got.Name), "served");
  for (int fd : stalled) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "still waiting for its frame, not closed";
    close(fd);
  }
}

TEST_F(Clients, TenClientsAtOnceAreAllServed) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 10; ++t) {
    threads.emplace_back([t, &failures] {
      const std::string token = "Client" + std::to_string(t);
      ONVIF_PROFILES_S p{};
      p.index = 3;
      put(p.token, token);
      put(p.Name, token);
      KV_CreateProfile(&p);
      if (str(p.token) != token) ++failures;
      ONVIF_VIDEO_ENCODER_CONFIGURATION_S add{};
      put(add.token, token);
      put(add.Name, t % 2 ? "VideoEncoderConfig_1" : "VideoEncoderConfig_2");
      KV_AddVideoEncoderConfiguration(&add);
      for (int k = 0; k < 10; ++k) {
        ONVIF_PROFILES_S back{};
        back.index = 3;
        put(back.token, token);
        if (KV_GetProfile(&back) != 0 || str(back.VideoEncoderConfiguration.token) != str(add.Name)) ++failures;
        ONVIF_DEVICE_INFORMATION_S info{};
        if (KV_GetDeviceInformation(&info) != 0 || str(info.Model) != "IPC-2000") ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  int profiles = 0;
  for (;; ++profiles) {
    ONVIF_PROFILES_S p{};
    p.index = profiles;
    if (KV_GetProfiles(&p) != 0) break;
  }
  EXPECT_EQ(profiles, 12);
  ONVIF_PROFILES_S main{};
  ASSERT_EQ(KV_GetProfiles(&main), 0);
  EXPECT_EQ(main.VideoEncoderConfiguration.UseCount, 6);  // Profile_1 and five clients
}

TEST_F(Clients, SigtermEndsTheDaemonCleanly) {
  ONVIF_HOSTNAME_S h{};
  put(h.Name, "before-stop");
  EXPECT_EQ(KV_SetHostname(&h), 0);
  EXPECT_EQ(daemon_.stop(), 0);
  EXPECT_NE(log().find("configd: stopped"), std::string::npos);
  EXPECT_NE(state().find("before-stop"), std::string::npos);
  EXPECT_EQ(KV_GetHostname(&h), -1) << "nothing serves any more";
}

}  // namespace
}  // namespace configdtest
