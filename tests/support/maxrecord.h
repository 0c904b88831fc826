// Records with every field at its largest printed form, for the tests that
// check that the response storage holds every document whole.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cgi/request.h"
#include "records/recordinfo.h"

namespace testsupport {

// Every text field full (width - 1 characters of 'W', then its zero), every
// int32 at -2147483648 (the longest decimal), every u8 at 255; reserved and
// opaque bytes zero.
std::string maxedrecord(const records::RecordInfo& rec);

struct BoundsRun {
  std::string response;  // what the handler left in the response buffer
  cgi::Outcome outcome = cgi::Outcome::respond;
  std::string error;     // set when the fake daemon could not be started
};

// Handles one pair in-process (as the dispatcher does) with a fake daemon
// that answers every command of `replies` with the maxed record of its type.
BoundsRun runwithmaxedrecords(const std::string& value,
                              const std::vector<std::pair<std::uint32_t, const records::RecordInfo*>>& replies,
                              cgi::Form form = cgi::Form::specified);

}  // namespace testsupport
