// CGI intake: method handling, splitting, '+' and %-decoding, diagnostics.
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cgi/intake.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A null pointer removes the variable, which is not the same as an empty string: an unset
// QUERY_STRING gives the pair "(NULL)" with an empty value, while "" gives no pairs at all.
struct Env {
  const char* method;  // nullptr: unset
  const char* query;   // nullptr: unset
  const char* length;  // nullptr: unset
};

// The environment outlives a case, so a variable the case leaves out must be removed, or the value
// of the previous case would still be there.
void setvar(const char* name, const char* value) {
  if (value) setenv(name, value, 1); else unsetenv(name);
}

// Puts body on stdin through a pipe (closed after writing, so a short body ends early).
void setstdin(const std::string& body) {
  int fds[2];
  // A failed ASSERT returns from this helper only, and the calling test carries on; it also
  // obliges the function to return void.
  ASSERT_EQ(pipe(fds), 0);
  // The whole body is written before anything reads it, so it has to fit in the pipe's buffer, or
  // this write would block.
  ASSERT_EQ(write(fds[1], body.data(), body.size()), static_cast<ssize_t>(body.size()));
  close(fds[1]);
  dup2(fds[0], 0);
  close(fds[0]);
  // Descriptor 0 now leads to a new pipe, but the stdin stream may still hold bytes or an
  // end-of-file flag from the case before, such as the "cdef" left over when only 3 bytes of
  // "a=bcdef" are wanted. Both are dropped here.
  __fpurge(stdin);
  clearerr(stdin);
}

struct Result {
  bool ok;
  Pairs pairs;
  std::string out;  // standard output: nothing, whatever happens
  std::string err;  // standard error: the diagnostic of a refused request
};

Result intake(const Env& env, const std::string& body = "") {
  setvar("REQUEST_METHOD", env.method);
  setvar("QUERY_STRING", env.query);
  // "auto": the body's own length.
  std::string length = env.length && std::string(env.length) == "auto" ? std::to_string(body.size()) : "";
  // An empty length means "auto" was not asked for, so the case's own text, or null for unset,
  // goes through unchanged. An empty body with "auto" would give "0".
  setvar("CONTENT_LENGTH", length.empty() ? env.length : length.c_str());
  setstdin(body);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  char** list = cgi::getcgivars();
  fflush(stdout);
  fflush(stderr);
  std::string err = testing::internal::GetCapturedStderr();
  // An empty list still counts as ok; only a null list is a refusal.
  Result r{list != nullptr, {}, testing::internal::GetCapturedStdout(), err};
  // The list is flat, name then value, so pair 1 sits at entries 2 and 3. A null in a name
  // position ends it.
  for (std::size_t i = 0; list && list[2 * i]; ++i) r.pairs.emplace_back(list[2 * i], list[2 * i + 1]);
  return r;
}

struct Case {
  const char* what;
  Env env;
  std::string body;
  Pairs pairs;
};

TEST(Intake, SplitsAndDecodes) {
  std::string many;
  Pairs manypairs;
  // Only pieces after the first get a leading '&', giving n0=v0&n1=v1 and so on up to n299=v299.
  for (int i = 0; i < 300; ++i) {
    many += (i ? "&" : "") + std::string("n") + std::to_string(i) + "=v" + std::to_string(i);
    manypairs.emplace_back("n" + std::to_string(i), "v" + std::to_string(i));
  }
  // The Env entries hold plain pointers, so many must stay alive and unchanged while the table is
  // in use. Splitting works on the raw text and decoding follows: x+y%3Dz=1%2B2 splits at its one
  // raw '=', and the plus that comes from %2B stays a plus. In the %zz row 'Z' is 90, so each
  // digit counts 35; 16 * 35 + 35 is 595, whose low byte is 83.
  const Case cases[] = {
      {"empty pieces skipped", {"GET", "a=1&&b=2", nullptr}, "", {{"a", "1"}, {"b", "2"}}},
      {"leading and trailing &", {"GET", "&&a=1&", nullptr}, "", {{"a", "1"}}},
      {"empty query: terminator only", {"GET", "", nullptr}, "", {}},
      {"no query string", {"GET", nullptr, nullptr}, "", {{"(NULL)", ""}}},
      {"HEAD like GET", {"HEAD", "op=GetScopes", nullptr}, "", {{"op", "GetScopes"}}},
      {"= in value, bare piece", {"GET", "k=v=w&flag", nullptr}, "", {{"k", "v=w"}, {"flag", ""}}},
      {"+ and %", {"GET", "x+y%3Dz=1%2B2", nullptr}, "", {{"x y=z", "1+2"}}},
      {"hex digits either case", {"GET", "a=%41%4a%4A", nullptr}, "", {{"a", "AJJ"}}},
      {"decoded & and = do not split", {"GET", "a=%26b%3Dc", nullptr}, "", {{"a", "&b=c"}}},
      {"short % sequences kept", {"GET", "a=1%&b=%4", nullptr}, "", {{"a", "1%"}, {"b", "%4"}}},
      {"non-hex digits follow the byte rule", {"GET", "a=%zz", nullptr}, "", {{"a", std::string(1, static_cast<char>((16 * ('Z' - 55) + ('Z' - 55)) & 0xFF))}}},
      {"300 pieces in order", {"GET", many.c_str(), nullptr}, "", manypairs},
      {"POST envelope is one pair",
       {"POST", nullptr, "auto"},
       "<?xml version=\"1.0\"?><a b=\"p+q\">GetScopes</a>\n",
       {{"<?xml version", "\"1.0\"?><a b=\"p q\">GetScopes</a>\n"}}},
      {"POST reads only the declared length", {"POST", nullptr, "3"}, "a=bcdef", {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = intake(c.env, c.body);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.pairs, c.pairs);
  }
}

TEST(Intake, Failures) {
  struct Fail {
    const char* what;
    Env env;
    std::string body;
    // This is the text expected on standard error, compared with Result::err; standard output must
    // stay empty.
    std::string out;
  };
  // An unset, zero or non-numeric length shares one message, while a negative one has its own. The
  // short-body message repeats the declared length and the bytes that did arrive, here 10 and
  // a=1&.
  const Fail cases[] = {
      {"unknown method", {"PUT", "a=1", "3"}, "", "getcgivars(): unsupported REQUEST_METHOD\n"},
      {"unset method", {nullptr, "a=1", nullptr}, "", "getcgivars(): unsupported REQUEST_METHOD\n"},
      {"lower-case method", {"get", "a=1", nullptr}, "", "getcgivars(): unsupported REQUEST_METHOD\n"},
      {"POST without length", {"POST", nullptr, nullptr}, "a=1",
       "getcgivars(): No Content-Length was sent with the POST request.\n"},
      {"POST length 0", {"POST", nullptr, "0"}, "a=1", "getcgivars(): No Content-Length was sent with the POST request.\n"},
      {"POST length not numeric", {"POST", nullptr, "abc"}, "a=1",
       "getcgivars(): No Content-Length was sent with the POST request.\n"},
      {"POST negative length", {"POST", nullptr, "-5"}, "a=1",
       "getcgivars(): Invalid Content-Length was sent with the POST request.\n"},
      {"POST short body", {"POST", nullptr, "10"}, "a=1&", "Couldn't read CGI input from STDIN.~~~ 10 a=1&.\n"},
  };
  for (const Fail& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = intake(c.env, c.body);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, c.out);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Intake, EnvironmentFallback) {
  // Unset and empty must stay distinguishable: the first yields the text "(NULL)", the second an
  // empty string.
  unsetenv("ONVIF_TEST_UNSET");
  EXPECT_STREQ(cgi::cgigetenv("ONVIF_TEST_UNSET"), "(NULL)");
  setenv("ONVIF_TEST_SET", "", 1);
  EXPECT_STREQ(cgi::cgigetenv("ONVIF_TEST_SET"), "");
}

TEST(Intake, AtoiSemantics) {
  // Text without leading digits gives 0, and values beyond int stop at its limits. The lowest int
  // is written as a subtraction because 2147483648 does not fit in an int literal.
  const std::pair<const char*, int> cases[] = {
      {"42", 42}, {"  -7x", -7}, {"+3", 3}, {"true", 0}, {"", 0}, {"(NULL)", 0},
      {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647 - 1},
  };
  for (auto& [text, value] : cases) EXPECT_EQ(cgi::atoisat(text), value) << text;
}

}  // namespace
