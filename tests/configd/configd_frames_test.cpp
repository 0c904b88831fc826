// configd never trusts a frame: bad ones close the connection and change
// nothing, silent clients are dropped, many clients are served at once,
// and only the users it serves get a byte read.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "configd/server.h"
#include "ipc/kv.h"
#include "tests/configd/fixture.h"

namespace configdtest {
namespace {

// The 300 ms time-out lets the cases that stall end quickly: the daemon's deadline passes long
// before the 5000 ms poll in sendandwait gives up, so a close seen there comes from the daemon.
// The log text "within 300 ms" expected below depends on this value.
class Frames : public ConfigdTest {
 protected:
  std::vector<std::string> arguments() const override { return {"--timeout", "300"}; }
};

// Connects and sends bytes, then keeps the connection open (or half-closes
// it) and returns what the daemon sent before it closed.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count as well: "aa"
  // occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An empty result alone does not prove a close, because silence gives the same string; *closed
// tells the two apart. If connecting fails, the text "no connection" comes back, which fails a
// caller that expects "".
std::string sendandwait(const std::string& bytes, bool halfclose, bool* closed) {
  *closed = false;
  const int fd = connectloopback(7654);
  if (fd < 0) return "no connection";
  (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // Only the sending side is shut, so the daemon meets the end of the stream at once instead of
  // its time-out, while a reply or a close can still be received here.
  if (halfclose) shutdown(fd, SHUT_WR);
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The limit applies to each wait, not to the whole exchange; running into it leaves *closed
    // false.
    if (poll(&p, 1, 5000) <= 0) break;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // An orderly end (0) and an error such as a reset (-1) both count as closed. A reset is
    // possible when the daemon closes with bytes still unread.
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
  // The record itself is well formed, so a frame accepted by mistake would rename the host to
  // "evil" and show up in the checks after each case.
  ONVIF_HOSTNAME_S evil{};
  put(evil.Name, "evil");
  const std::string record = bytesof(evil);
  struct Case {
    const char* name;
    std::string bytes;
    bool halfclose;  // the client stops sending
    // Part of a log line is enough, since it is looked up as a substring.
    const char* logged;
  };
  // The third argument of frame is the announced length and need not match the payload, which is
  // how the length cases are built. 0x10015 is 65536 + 21: cut to 16 bits it would become 21, the
  // SetHostname command, so the whole code has to be compared. The cut-short cases come in pairs,
  // one ended by a half-close and one by the time-out.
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
  // Taken once before the loop, so the comparison at the end covers all cases together and also
  // catches changes outside the host name.
  const std::string before = state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    EXPECT_EQ(sendandwait(c.bytes, c.halfclose, &closed), "") << "no reply";
    EXPECT_TRUE(closed) << "the daemon closes the connection";
    EXPECT_NE(logwith(c.logged).find(c.logged), std::string::npos) << log();
    // The next client is served, and nothing changed.
    ONVIF_HOSTNAME_S now{};
    EXPECT_EQ(kv(KV_GetHostname, &now), 0);
    EXPECT_EQ(str(now.Name), "ipc-2000");
  }
  EXPECT_EQ(state(), before);
}

class Clients : public ConfigdTest {
 protected:
  // Long enough that the stalled clients below are still waiting.
  std::vector<std::string> arguments() const override { return {"--timeout", "60000"}; }
  // Opens n connections that send half a frame header and then nothing.
  void stall(int n, std::vector<int>* fds) {
    // Eight bytes are half of the 16-byte header, so the daemon cannot yet know the command or the
    // length and has to keep waiting.
    const std::string part = frame(kMagic, 21, 72, "").substr(0, 8);
    for (int i = 0; i < n; ++i) {
      const int fd = connectloopback(7654);
      // A failed ASSERT only returns from this helper, so callers wrap it in
      // ASSERT_NO_FATAL_FAILURE to stop the test too. Descriptors already in fds stay open and are
      // the caller's to close.
      ASSERT_GE(fd, 0);
      ASSERT_EQ(send(fd, part.data(), part.size(), MSG_NOSIGNAL), 8);
      fds->push_back(fd);
    }
  }
};

TEST_F(Clients, StalledClientsDoNotBlockTheOthers) {
  std::vector<int> stalled;
  ASSERT_NO_FATAL_FAILURE(stall(9, &stalled));
  ONVIF_HOSTNAME_S h{};
  put(h.Name, "served");
  // A daemon that finished one client before taking the next would be held up here by the stalled
  // ones for up to 60 seconds each.
  EXPECT_EQ(kv(KV_SetHostname, &h), 0);
  ONVIF_HOSTNAME_S got{};
  EXPECT_EQ(kv(KV_GetHostname, &got), 0);
  EXPECT_EQ(str(got.Name), "served");
  for (int fd : stalled) {
    pollfd p{fd, POLLIN, 0};
    // With a zero wait, poll returns 0 only if there is neither data nor a hang-up; a connection
    // closed by the daemon would be readable and give 1.
    EXPECT_EQ(poll(&p, 1, 0), 0) << "still waiting for its frame, not closed";
    close(fd);
  }
}

// The threads of connections that ended wait for the next ones, but no
// more than the spare count; a waiting thread serves the next client.
TEST_F(Clients, ThreadsLeftWaitingAfterABurstAreCapped) {
  // Each entry in the process's task directory is one kernel thread, so the count includes the
  // accepting thread.
  auto threads = [this] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(daemon_.pid()) + "/task")) {
      (void)entry;
      ++n;
    }
    return n;
  };
  // Three times the spare count, so that ending the burst leaves more threads than may stay and
  // the cap has something to remove.
  constexpr int kBurst = 3 * configd::kSpareThreads;
  std::vector<int> stalled;
  ASSERT_NO_FATAL_FAILURE(stall(kBurst, &stalled));
  ONVIF_HOSTNAME_S h{};
  EXPECT_EQ(kv(KV_GetHostname, &h), 0);  // all of the burst is on its threads now
  EXPECT_GT(threads(), kBurst);
  for (int fd : stalled) close(fd);
  int left = 0;
  // Threads wind down some time after their clients close, so the count is polled for about 2
  // seconds (200 times 10 ms) instead of being read once.
  for (int tries = 0; tries < 200; ++tries) {
    left = threads();
    if (left <= 1 + configd::kSpareThreads) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LE(left, 1 + configd::kSpareThreads) << "the accepting thread and the spare ones";
  EXPECT_GE(left, 2) << "a thread waits for the next connection";
  // More calls than there are spare slots: if each one left a new thread behind, the count checked
  // next would exceed the cap.
  for (int k = 0; k < 3 * configd::kSpareThreads; ++k) ASSERT_EQ(kv(KV_GetHostname, &h), 0);
  EXPECT_LE(threads(), 1 + configd::kSpareThreads) << "clients one after another are served by the waiting threads";
}

TEST_F(Clients, TenClientsAtOnceAreAllServed) {
  std::vector<std::thread> threads;
  // Shared by the ten client threads, hence atomic; it is judged only after all of them have been
  // joined.
  std::atomic<int> failures{0};
  for (int t = 0; t < 10; ++t) {
    threads.emplace_back([t, &failures] {
      const std::string token = "Client" + std::to_string(t);
      ONVIF_PROFILES_S p{};
      p.index = 3;
      put(p.token, token);
      put(p.Name, token);
      kv(KV_CreateProfile, &p);
      if (str(p.token) != token) ++failures;
      ONVIF_VIDEO_ENCODER_CONFIGURATION_S add{};
      put(add.token, token);
      // Odd t takes VideoEncoderConfig_1 and even t VideoEncoderConfig_2, five clients each; the
      // UseCount check at the end relies on this split.
      put(add.Name, t % 2 ? "VideoEncoderConfig_1" : "VideoEncoderConfig_2");
      kv(KV_AddVideoEncoderConfiguration, &add);
      // The reads repeat while other clients may still be creating and changing profiles, so a
      // mix-up between connections would show as a wrong token.
      for (int k = 0; k < 10; ++k) {
        ONVIF_PROFILES_S back{};
        back.index = 3;
        put(back.token, token);
        if (kv(KV_GetProfile, &back) != 0 || str(back.VideoEncoderConfiguration.token) != str(add.Name)) ++failures;
        ONVIF_DEVICE_INFORMATION_S info{};
        if (kv(KV_GetDeviceInformation, &info) != 0 || str(info.Model) != "IPC-2000") ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  int profiles = 0;
  // The index rises until the daemon refuses it, so the final value is the number of profiles: the
  // ten created here and two others.
  for (;; ++profiles) {
    ONVIF_PROFILES_S p{};
    p.index = profiles;
    if (kv(KV_GetProfiles, &p) != 0) break;
  }
  EXPECT_EQ(profiles, 12);
  ONVIF_PROFILES_S main{};
  ASSERT_EQ(kv(KV_GetProfiles, &main), 0);
  EXPECT_EQ(main.VideoEncoderConfiguration.UseCount, 6);  // Profile_1 and five clients
}

// All connected before any sends: a thousand and more are served at once.
TEST_F(Clients, AThousandAndTwentyFourClientsAtOnceAreAllServed) {
  constexpr int kClients = 1024;
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  // Each connection takes a descriptor, and 64 more are left for other uses, 1088 in all. The soft
  // limit can be raised no further than the hard one, so the result is checked again below.
  if (files.rlim_cur < kClients + 64) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, kClients + 64);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
  }
  ASSERT_GE(files.rlim_cur, static_cast<rlim_t>(kClients + 64)) << "this test needs more open files";
  std::vector<int> fds;
  for (int i = 0; i < kClients; ++i) {
    const int fd = connectloopback(7654);
    ASSERT_GE(fd, 0) << "connection " << i;
    fds.push_back(fd);
  }
  const std::string get = frame(kMagic, 20, 0, "");
  for (int fd : fds) ASSERT_EQ(send(fd, get.data(), get.size(), MSG_NOSIGNAL), 16);
  int served = 0;
  // Replies are collected in connection order; those of later clients wait in their socket buffers
  // meanwhile. Reading goes on until the daemon closes, so a reply that arrives in pieces is still
  // complete.
  for (int fd : fds) {
    std::string got;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      char buffer[256];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // A full reply is a 16-byte header and the 72-byte record, 88 bytes; the name is compared from
    // byte 4 of the record, byte 20 of the reply.
    if (got.size() == 16 + 72 && got.compare(16 + 4, 8, "ipc-2000") == 0) ++served;
  }
  EXPECT_EQ(served, kClients);
  EXPECT_EQ(log().find("dropped a connection"), std::string::npos) << log();
}

// One client as another user: connects (and sends a SetHostname) in a child
// that has become uid.  The child's exit status: 0 closed without a reply,
// 1 answered, 2 no connection.
int asuser(unsigned uid, const std::string& name, bool closeatonce) {
  // The user is changed in a child because a process that has given up root cannot take it back,
  // and the later checks need the test's own user.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: once setuid has dropped root, setgid would no longer be permitted.
    // Status 3 matches no expected result, so a failed switch fails the test.
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
    const int fd = connectloopback(7654);
    if (fd < 0) _exit(2);
    ONVIF_HOSTNAME_S h{};
    put(h.Name, name);
    const std::string f = frame(kMagic, 21, 72, bytesof(h));
    if (send(fd, f.data(), f.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(f.size())) _exit(2);
    // Here 0 means only that the frame was sent and the socket closed; whether it was refused must
    // be checked through the host name.
    if (closeatonce) _exit(close(fd) == 0 ? 0 : 2);
    char buffer[64];
    pollfd p{fd, POLLIN, 0};
    const bool answered = poll(&p, 1, 5000) > 0 && recv(fd, buffer, sizeof buffer, 0) > 0;
    _exit(answered ? 1 : 0);
  }
  int status = 0;
  // A failed fork or a child killed by a signal gives -1, which no caller expects.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string hostname() {
  ONVIF_HOSTNAME_S now{};
  EXPECT_EQ(kv(KV_GetHostname, &now), 0);
  return str(now.Name);
}

// The test runs as root, whom configd serves; nobody (65534) is refused
// before a byte is read, also when it closes its end right after sending
// (then the kernel no longer names its owner).  The refusals are logged
// once a second per uid.
TEST_F(Clients, OnlyItsOwnUidAndRootAreServed) {
  ASSERT_EQ(getuid(), 0u) << "the test switches users, so it runs as root";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(asuser(65534, "foreign", false), 0);
  EXPECT_EQ(asuser(65534, "foreign-closed", true), 0);
  EXPECT_EQ(hostname(), "ipc-2000");
  // The same kind of frame is answered when root sends it, so the refusals above are due to the
  // user and not to the frame.
  EXPECT_EQ(asuser(0, "root-child", false), 1);
  EXPECT_EQ(hostname(), "root-child");
  const std::string text = logwith("refused a connection from uid 65534");
  EXPECT_NE(text.find("configd: refused a connection from uid 65534: not an allowed user"), std::string::npos)
      << text;
  // Six connections were refused, so without the limit there would be six such lines; three leaves
  // room for a run that spans several seconds.
  EXPECT_LE(count(text, "uid 65534"), 3u) << "at most once a second: " << text;
  EXPECT_EQ(text.find("SetHostname: host name \"foreign"), std::string::npos) << text;
}

class AllowedUsers : public ConfigdTest {
 protected:
  // The uid used in the test comes first, so it would be refused if a repeated option replaced the
  // earlier one instead of adding to it.
  std::vector<std::string> arguments() const override { return {"--allow-uid", "65534", "--allow-uid", "33"}; }
};

TEST_F(AllowedUsers, AnAllowedUidIsServed) {
  EXPECT_EQ(asuser(65534, "allowed", false), 1);
  EXPECT_EQ(hostname(), "allowed");
  // A uid that is neither root nor on the list is still refused, so the option widens access only
  // to the users it names.
  EXPECT_EQ(asuser(65533, "other", false), 0);
  EXPECT_EQ(hostname(), "allowed");
}

TEST_F(Clients, SigtermEndsTheDaemonCleanly) {
  ONVIF_HOSTNAME_S h{};
  put(h.Name, "before-stop");
  EXPECT_EQ(kv(KV_SetHostname, &h), 0);
  EXPECT_EQ(daemon_.stop(), 0);
  EXPECT_NE(log().find("configd: stopped"), std::string::npos);
  // Read after the daemon has ended, so the new name must have outlived the process.
  EXPECT_NE(state().find("before-stop"), std::string::npos);
  EXPECT_EQ(kv(KV_GetHostname, &h), -1) << "nothing serves any more";
}

}  // namespace
}  // namespace configdtest
