// Runs every golden case under the cases directory against the CGI binary,
// one test per case file: tests are named <group>.<name> after
// cases/<group>/<name>.case.
//
//   golden_test --cgi=PATH --cases=DIR [--transport=cgi|fastcgi] [gtest flags]
//
// ONVIF_GOLDEN_CGI and ONVIF_GOLDEN_CASES may stand in for the two flags.
// With --transport=fastcgi every case goes as a FastCGI request to one
// responder process that serves them all, one after the other, so each case
// also checks that nothing of the cases before it is left over; a case that
// ends the responder fails, and the next case gets a fresh one.
// The CGI gets exactly the case's environment; the sanitizer option
// variables of this process are passed on as well, since they change only
// how a sanitized build reports, not what it does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"
#include "tests/support/fcgiclient.h"
#include "tests/support/goldencase.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const char* const kPassedOn[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

std::string testname(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

bool fastcgi = false;
FcgiResponder responder;

// The case as a FastCGI request, its result as a CGI run's.
CgiResult runfastcgi(const std::string& cgi, const Environment& env, const std::string& input, int timeoutms) {
  CgiResult run;
  if (!responder.alive()) {
    Environment processenv;
    for (const char* name : kPassedOn)
      if (const char* v = std::getenv(name)) processenv.emplace_back(name, v);
    if (!responder.start(cgi, processenv, &run.error)) return run;
  }
  run.started = true;
  FcgiResult r = responder.request(env, input, timeoutms);
  run.out = r.out;
  run.err = r.err;
  if (r.ended) {
    run.exitstatus = r.appstatus;
    if (r.protocolstatus != 0) run.error = "protocol status " + std::to_string(r.protocolstatus);
  } else {
    int status = 0;
    if (responder.waitend(1000, &status)) {
      run.error = "the responder ended: " + std::to_string(status) + "; its output:\n" + responder.errors();
      if (status < 0) run.termsignal = -status;
    } else {
      run.timedout = true;
      run.error = r.error;
    }
    responder.stop();
  }
  return run;
}

class GoldenCaseTest : public testing::Test {
 public:
  GoldenCaseTest(fs::path file, std::string shown, std::string cgi)
      : file_(std::move(file)), shown_(std::move(shown)), cgi_(std::move(cgi)) {}

  void TestBody() override {
    std::ifstream in(file_, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << file_;
    std::stringstream text;
    text << in.rdbuf();
    GoldenCase c;
    std::string error;
    ASSERT_TRUE(parsecase(text.str(), &c, &error)) << shown_ << ": " << error;
    RecordProperty("description", c.description);

    Environment env = c.env;
    for (const char* name : kPassedOn) {
      const char* v = std::getenv(name);
      bool set = std::any_of(env.begin(), env.end(), [&](const auto& e) { return e.first == name; });
      if (v && !set) env.emplace_back(name, v);
    }

    FakeDaemon daemon;
    NoDaemon nodaemon;
    if (c.nodaemon) {
      ASSERT_TRUE(nodaemon.start(&error)) << error;
    } else {
      for (const ScriptedReply& r : c.replies) daemon.script(r.command, r.reply);
      ASSERT_TRUE(daemon.start(&error)) << error;
    }

    CgiResult run = fastcgi ? runfastcgi(cgi_, c.env, c.input, c.timeoutseconds * 1000)
                            : runcgi(cgi_, env, c.input, c.timeoutseconds * 1000);
    ASSERT_TRUE(run.started) << run.error;
    std::vector<Frame> frames;
    if (!c.nodaemon) {
      EXPECT_TRUE(daemon.settle(10000)) << "the daemon still serves a connection after the CGI ended";
      frames = daemon.frames();
      daemon.stop();
    }

    std::string where = shown_ + ": " + c.description + "\n";
    std::string stderrnote = run.err.empty() ? "" : "standard error:\n" + run.err + "\n";
    EXPECT_TRUE(!run.timedout && run.termsignal == 0 && run.exitstatus == c.exitstatus)
        << where << "the CGI ended with " << run.describeend() << ", expected exit status " << c.exitstatus
        << (run.error.empty() ? "" : " (" + run.error + ")") << "\n"
        << stderrnote;
    std::string outdiff = comparetext(c.expectedout, run.out);
    EXPECT_TRUE(outdiff.empty()) << where << "standard output differs: " << outdiff << stderrnote;
    std::string framediff = compareframes(c.frames, frames);
    EXPECT_TRUE(framediff.empty()) << where << "frames at the daemon differ:\n"
                                   << framediff << "actual frames, in case-file syntax:\n"
                                   << showframes(frames, c.frames);
  }

 private:
  fs::path file_;
  std::string shown_;
  std::string cgi_;
};

class SetupProblem : public testing::Test {
 public:
  explicit SetupProblem(std::string what) : what_(std::move(what)) {}
  void TestBody() override { FAIL() << what_; }

 private:
  std::string what_;
};

std::string option(int argc, char** argv, const std::string& flag, const char* envname) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind(flag + "=", 0) == 0) return a.substr(flag.size() + 1);
  }
  const char* v = std::getenv(envname);
  return v ? v : "";
}

void registersetupproblem(const std::string& what) {
  testing::RegisterTest("golden", "setup", nullptr, nullptr, __FILE__, __LINE__,
                        [what]() -> testing::Test* { return new SetupProblem(what); });
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string cgi = option(argc, argv, "--cgi", "ONVIF_GOLDEN_CGI");
  std::string cases = option(argc, argv, "--cases", "ONVIF_GOLDEN_CASES");
  std::string transport = option(argc, argv, "--transport", "ONVIF_GOLDEN_TRANSPORT");
  fastcgi = transport == "fastcgi";

  std::error_code ec;
  std::vector<fs::path> files;
  if (!cases.empty() && fs::is_directory(cases, ec)) {
    for (fs::recursive_directory_iterator it(cases, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".case") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());

  if (cgi.empty() || cases.empty()) {
    registersetupproblem("usage: golden_test --cgi=PATH --cases=DIR (or ONVIF_GOLDEN_CGI, ONVIF_GOLDEN_CASES)");
  } else if (::access(cgi.c_str(), X_OK) != 0) {
    registersetupproblem("the CGI " + cgi + " is not an executable file");
  } else if (!transport.empty() && transport != "cgi" && transport != "fastcgi") {
    registersetupproblem("--transport is cgi or fastcgi, not " + transport);
  } else if (files.empty()) {
    registersetupproblem("no .case files under " + cases);
  }
  for (const fs::path& f : files) {
    fs::path rel = fs::relative(f, cases, ec);
    std::string group = rel.has_parent_path() ? rel.parent_path().string() : "golden";
    std::string shown = rel.string();
    testing::RegisterTest(testname(group).c_str(), testname(f.stem().string()).c_str(), nullptr, shown.c_str(),
                          __FILE__, __LINE__,
                          [f, shown, cgi]() -> testing::Test* { return new GoldenCaseTest(f, shown, cgi); });
  }
  return RUN_ALL_TESTS();
}
