// Golden cases: one request to the CGI, the daemon's replies, and the exact
// bytes expected on standard output and at the daemon, in one text file.
// The format is described in tests/golden/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/recordinfo.h"
#include "tests/support/cgirunner.h"
#include "tests/support/fakedaemon.h"

namespace testsupport {

struct ScriptedReply {
  std::uint32_t command = 0;
  Reply reply;
  int line = 0;
};

struct ExpectedFrame {
  std::uint32_t command = 0;
  const records::RecordInfo* record = nullptr;  // set when the payload was given by record name
  std::string payload;                          // empty: no payload
  int line = 0;
};

struct GoldenCase {
  std::string description;
  Environment env;       // the whole CGI environment, in file order
  std::string input;     // standard input
  bool hasinput = false;
  bool nodaemon = false; // nothing listens on the daemon port
  std::vector<ScriptedReply> replies;
  std::string expectedout;
  std::vector<ExpectedFrame> frames;
  int exitstatus = 0;
  int timeoutseconds = 20;
};

// Parses a case file.  On error, *error reads "line N: what".
bool parsecase(std::string_view text, GoldenCase* out, std::string* error);

// "" when equal; otherwise where and how the texts differ, with CR and LF
// shown, and the actual text in case-file syntax.
std::string comparetext(std::string_view expected, std::string_view actual);

// "" when the frames match (command, payload, a correct header and nothing
// sent beyond the payload); otherwise one paragraph per differing frame,
// field by field where the case named the record.
std::string compareframes(const std::vector<ExpectedFrame>& expected, const std::vector<Frame>& actual);

// The actual frames in case-file syntax, using the record names of the
// expected frame at the same position where they fit.
std::string showframes(const std::vector<Frame>& actual, const std::vector<ExpectedFrame>& expected);

}  // namespace testsupport
