// Emission: the scope notification after a success response.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "cgi/emission.h"
#include "soapxml/writer.h"
#include "tests/support/fakedaemon.h"

namespace {

// A web server may end the program with SIGTERM as soon as the response is
// complete.  The notification that follows the response must still reach
// the daemon, and the program then ends normally.
TEST(Emission, ScopeNotificationOutlivesSigterm) {
  testsupport::FakeDaemon daemon;
  daemon.script(133, testsupport::Reply::silent());  // hold the exchange open
  std::string error;
  ASSERT_TRUE(daemon.start(&error)) << error;

  auto request = std::make_unique<cgi::Request>();
  std::memset(request.get(), 0, sizeof(cgi::Request));
  soapxml::copyfield(request->response, "<answer>done</answer>");
  soapxml::copyfield(request->contenttype, "Content-Type: text/xml; charset=UTF-8\r\n");
  request->apply = 1;

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    cgi::emit(*request, cgi::Outcome::respond);
    _exit(0);
  }
  ASSERT_TRUE(daemon.waitframes(1, 5000)) << "no notification arrived";
  kill(child, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "SIGTERM ended the program during the notification";
  daemon.stop();  // closes the held connection: the exchange ends
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<testsupport::Frame> frames = daemon.frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].command, 133u);
}

}  // namespace
