// Clearing the request storage between requests: whatever a request's
// writers leave behind a text's end (a text cut short, replaced by a
// shorter one, or taken back by a failed append) is cleared with it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "cgi/request.h"
#include "cgi/reset.h"
#include "soapxml/extent.h"
#include "soapxml/replaceall.h"
#include "soapxml/writer.h"
#include "soapxml/xmlvalue.h"

namespace {

cgi::Request followed;
cgi::Request unfollowed;

// The offset of the first byte of r that is not zero, or -1.
long firstwritten(const cgi::Request& r) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);
  for (std::size_t i = 0; i < sizeof r; ++i)
    if (bytes[i] != 0) return static_cast<long>(i);
  return -1;
}

const std::string kLong(3000, 'x');

struct Case {
  const char* what;
  std::function<void(cgi::Request&)> write;
};

const Case kCases[] = {
    {"a list entry rewritten shorter in the same buffer (cut, then a new Writer)",
     [](cgi::Request& r) {
       soapxml::Writer(r.fragment).put(kLong);
       r.fragment[0] = 0;
       soapxml::Writer(r.fragment).put("<a/>");
     }},
    {"a document dropped after it was built (the default fault follows)",
     [](cgi::Request& r) {
       soapxml::formatinto(r.response, sizeof r.response, "<doc>%s</doc>", kLong.c_str());
       r.response[0] = 0;
       soapxml::formatinto(r.response, sizeof r.response, "<fault/>");
     }},
    {"an append that failed in an escaped text, after a literal part",
     [](cgi::Request& r) {
       soapxml::Writer w(r.scratch);
       w.put("<list>");
       // Fits until the escaping makes it longer than the room.
       EXPECT_FALSE(w.printf("<e>%s</e>", std::string(sizeof r.scratch / 2, '&').c_str()));
       EXPECT_STREQ(r.scratch, "<list>");
     }},
    {"a fixed answer copied in, then replaced by a shorter text",
     [](cgi::Request& r) {
       soapxml::copyfield(r.work, kLong);
       r.work[0] = 0;
       soapxml::Writer(r.work).put("ok");
     }},
    {"a replaced copy, then cut",
     [](cgi::Request& r) {
       soapxml::replaceall(kLong.c_str(), r.work, sizeof r.work, "xx", "yyy");
       r.work[0] = 0;
     }},
    {"a request value read into a buffer, then cut",
     [](cgi::Request& r) {
       const std::string text = "<a><IPv6>" + std::string(1000, 'v') + "</IPv6></a>";
       EXPECT_EQ(soapxml::getxmlvalue(text.c_str(), nullptr, "IPv6", r.scratch, sizeof r.scratch), 1000);
       r.scratch[0] = 0;
     }},
    {"the request text and the small members",
     [](cgi::Request& r) {
       soapxml::Writer(r.text).put(kLong);
       r.value = r.text + 10;
       soapxml::copyfield(r.valuebuf, "Profile_1");
       soapxml::copyfield(r.smallscratch, "token");
       soapxml::copyfield(r.contenttype, "Content-Type: text/plain\n\n");
       soapxml::copyfield(r.fault.reason, "reason");
       r.apply = 1;
       r.refusedtext = 1;
       r.form = cgi::Form::standard;
       r.auth = cgi::AuthState{1, 3, 401, 1};
     }},
};

TEST(ClearRequest, LeavesNothingOfARequest) {
  cgi::followwrites(followed);
  for (const Case& c : kCases) {
    for (cgi::Request* r : {&followed, &unfollowed}) {
      const char* mode = r == &followed ? "followed" : "not followed";
      c.write(*r);
      ASSERT_GE(firstwritten(*r), 0) << c.what << " (" << mode << "): the case wrote nothing";
      cgi::clearrequest(*r);
      EXPECT_EQ(firstwritten(*r), -1) << c.what << " (" << mode << ")";
    }
  }
  // Every case one after the other, as the requests of one process.
  for (const Case& c : kCases) c.write(followed);
  cgi::clearrequest(followed);
  EXPECT_EQ(firstwritten(followed), -1) << "all cases in one request";
  soapxml::watchextents(nullptr, 0);
}

}  // namespace
