// The snapshot address composed from ONVIF_SNAPSHOT_URI's pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/media/snapshot.h"

namespace {

constexpr const char kOrigin[] = "http://192.168.1.20:8080";

TEST(SnapshotUri, ComposedFromPlausiblePatternsOnly) {
  const std::string long1024 = "/" + std::string(1023, 'a'), long1025 = "/" + std::string(1024, 'a');
  struct Case {
    std::string pattern;
    const char* token;
    std::string expected;  // empty: refused (no snapshot)
  } cases[] = {
      {"/snapshot.jpg", "Profile_1", "http://192.168.1.20:8080/snapshot.jpg"},
      {"/snap/%t.jpg", "Profile_1", "http://192.168.1.20:8080/snap/Profile_1.jpg"},
      {"https://cam.example/s?a=%t&b=%t", "p", "https://cam.example/s?a=p&b=p"},
      {"http://10.0.0.7:81/%t%t", "x", "http://10.0.0.7:81/xx"},
      // The token percent-encoded except for the unreserved characters.
      {"/s/%t", "a-b.c_d~e", "http://192.168.1.20:8080/s/a-b.c_d~e"},
      {"/s/%t", "a b/c?d%e&f#g", "http://192.168.1.20:8080/s/a%20b%2Fc%3Fd%25e%26f%23g"},
      {"/s/%t", "\xc3\xa9", "http://192.168.1.20:8080/s/%C3%A9"},
      {"/s/%t", "", "http://192.168.1.20:8080/s/"},
      // A percent-encoding of the pattern stays as it is.
      {"/s%20x/%t", "p", "http://192.168.1.20:8080/s%20x/p"},
      {long1024, "p", "http://192.168.1.20:8080" + long1024},
      // Refused: other schemes, no host, a network path, bytes a URL does
      // not hold, a stray percent sign, more than 1024 bytes.
      {"", "p", ""},
      {"ftp://10.0.0.7/s.jpg", "p", ""},
      {"HTTP://10.0.0.7/s.jpg", "p", ""},
      {"snapshot.jpg", "p", ""},
      {"http://", "p", ""},
      {"http:///s.jpg", "p", ""},
      {"http://@evil/s.jpg", "p", ""},
      {"//10.0.0.7/s.jpg", "p", ""},
      {"/s x.jpg", "p", ""},
      {"/s\".jpg", "p", ""},
      {"/s<x>.jpg", "p", ""},
      {"/s\n.jpg", "p", ""},
      {"/s\xc3\xa9.jpg", "p", ""},
      {"/s%.jpg", "p", ""},
      {"/s%4", "p", ""},
      {"/s%zz", "p", ""},
      {long1025, "p", ""},
  };
  for (const Case& c : cases) {
    char out[2048];
    std::memset(out, 'X', sizeof out);
    const int n = media::composesnapshoturi(c.pattern, c.token, kOrigin, out, sizeof out);
    EXPECT_EQ(std::string(out), c.expected) << c.pattern;
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.pattern;
  }
}

TEST(SnapshotUri, AnAddressThatDoesNotFitIsNotCut) {
  char out[40];
  std::memset(out, 'X', sizeof out);
  // 24 + 15 = 39 characters fit; one more does not.
  EXPECT_EQ(media::composesnapshoturi("/snap/%t.jpg", "abcde", kOrigin, out, sizeof out), 39);
  EXPECT_STREQ(out, "http://192.168.1.20:8080/snap/abcde.jpg");
  EXPECT_EQ(media::composesnapshoturi("/snap/%t.jpg", "abcdef", kOrigin, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  // An encoded byte is three characters, and is not cut either: 37 + 3.
  EXPECT_EQ(media::composesnapshoturi("/snap/%t", "abcdefg ", kOrigin, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

}  // namespace
