// getxmlvalue, findnsprefix and findstarttag: every result code and the
// search rules that handlers rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "soapxml/xmlvalue.h"

namespace {

using soapxml::getxmlvalue;

struct Case {
  const char* what;
  std::string text;
  const char* path;
  const char* name;
  int capacity;
  int result;
  std::string value;
};

const std::string kDns =
    "<s:Body><tds:SetDNS><tds:DNSManual><tt:Type>IPv4</tt:Type></tds:DNSManual></tds:SetDNS></s:Body>";
const std::string kSelfClosingPanTilt =
    "<tptz:Velocity><tt:PanTilt x=\"0.5\" y=\"-1\"/></tptz:Velocity>";

std::string deep(int segments) {
  std::string path = "/";
  for (int i = 0; i < segments; ++i) path += "A/";
  return path;
}
const std::string kTenDeep = deep(10), kElevenDeep = deep(11);

TEST(GetXmlValue, ResultCodes) {
  const Case cases[] = {
      {"element value", "<tt:Name>cam</tt:Name>", nullptr, "Name", 128, 3, "cam"},
      {"empty element", "<tt:Name></tt:Name>", nullptr, "Name", 128, 0, ""},
      {"attribute fallback", "<tt:VideoSourceConfiguration token=\"vs0\"><tt:Name>x</tt:Name>", nullptr, "token", 128, 3, "vs0"},
      {"path with prefixes", kDns, "/Body/SetDNS/DNSManual/", "Type", 128, 4, "IPv4"},
      {"path '/' extracts nothing", kDns, "/", "Type", 128, 0, ""},
      {"one-character path", kDns, "x", "Type", 128, -2, ""},
      {"ten segments parse", "<A>v</A>", kTenDeep.c_str(), "A", 128, 1, "v"},
      {"eleven segments", "<A>v</A>", kElevenDeep.c_str(), "A", 128, -4, ""},
      {"missing path element, no attribute", kDns, "/Nothing/", "Nowhere", 128, -5, ""},
      {"self-closing path element", kSelfClosingPanTilt, "/Velocity/PanTilt/", "x", 128, -6, ""},
      {"not found at all", kDns, nullptr, "Missing", 128, -7, ""},
      {"no closing tag", "<tt:Name>cam", nullptr, "Name", 128, -8, ""},
      {"127 characters fit", "<a>" + std::string(127, 'x') + "</a>", nullptr, "a", 128, 127, std::string(127, 'x')},
      {"128 characters do not", "<a>" + std::string(128, 'x') + "</a>", nullptr, "a", 128, -9, ""},
      // The empty last segment takes the fallback; extraction resumes after its first quote.
      {"path without final slash ends in the fallback", "<A><B>1</B></A><C k=\"v\"><D k=\"w\">", "/A/B/C", "k", 128, 1, "w"},
      {"self-closing target found by the fallback", "<tt:Name/><x tt:Name=\"n\">", nullptr, "Name", 128, 1, "n"},
      {"first closing tag ends nested elements", "<a><a>in</a>out</a>", nullptr, "a", 128, 5, "<a>in"},
      {"value taken verbatim", "<a> &amp; </a>", nullptr, "a", 128, 7, " &amp; "},
      {"tag without attributes preferred", "<a x=\"1\">first</a><a>second</a>", nullptr, "a", 128, 6, "second"},
      {"attribute name inside a longer name", "<p ProfileToken=\"pt\">", nullptr, "Token", 128, 2, "pt"},
      {"path element missing, fallback then continues", "<x Type=\"t1\"><Type>t2</Type>", "/Gone/", "Type", 128, 2, "t2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buf[256];
    std::memset(buf, 'Z', sizeof buf);
    int got = getxmlvalue(c.text.c_str(), c.path, c.name, buf, c.capacity);
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(std::string(buf), c.value);
    for (int i = static_cast<int>(c.value.size()); i < c.capacity; ++i) ASSERT_EQ(buf[i], 0) << "at " << i;
  }
}

TEST(GetXmlValue, MissingArguments) {
  char buf[8] = "abc";
  EXPECT_EQ(getxmlvalue(nullptr, nullptr, "a", buf, 8), -1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(getxmlvalue("<a>1</a>", nullptr, nullptr, buf, 8), -1);
  EXPECT_EQ(getxmlvalue("<a>1</a>", nullptr, "a", nullptr, 8), -1);
}

TEST(GetXmlValue, LongNamesAndTags) {
  char buf[128];
  std::string n255(255, 'n'), n256(256, 'n');
  // A start tag of 256 characters or more is not found as an element.
  std::string attrs = " k=\"" + std::string(250, 'v') + "\"";
  std::string text = "<a" + attrs + ">x</a>";
  EXPECT_EQ(getxmlvalue(text.c_str(), nullptr, "a", buf, 128), -9);  // falls back to the attribute value
  EXPECT_EQ(getxmlvalue(("<" + n255 + ">x</" + n255 + ">").c_str(), nullptr, n255.c_str(), buf, 128), -7);
  EXPECT_EQ(getxmlvalue(("<" + n256 + ">x</" + n256 + ">").c_str(), nullptr, n256.c_str(), buf, 128), -7);
  std::string n253(253, 'n');
  EXPECT_EQ(getxmlvalue(("<" + n253 + ">x</" + n253 + ">").c_str(), nullptr, n253.c_str(), buf, 128), 1);
  // A window longer than any fixed storage is searched whole.
  std::string big = "<A>" + std::string(4000, ' ') + "<B>deep</B></A>";
  EXPECT_EQ(getxmlvalue(big.c_str(), "/A/", "B", buf, 128), 4);
}

TEST(FindNsPrefix, Rules) {
  char out[300];
  struct P {
    const char* text;
    const char* name;
    const char* prefix;  // nullptr: none
  } cases[] = {
      {"<tds:SetDNS><tds:FromDHCP>", "FromDHCP", "tds"},
      {"<tt:Foo tt:Bar=\"1\">", "Bar", "tt"},
      {"<Foo Bar=\"1\">", "Bar", nullptr},
      {"</tt:Name>", "Name", "tt"},
      {"<:Name>", "Name", nullptr},
      {"x:Name>", "Name", nullptr},
      {"<a:Name><b:Name x=\"1\">", "Name", "b"},  // ':Name ' outranks ':Name>'
      {"<x a:Name=\"1\"><b:Name>", "Name", "b"},    // ':Name>' outranks ':Name='
      {"<a:Names ><b:Name>", "Name", "b"},           // a longer name is no occurrence
      {"<a:NameName ><b:Name=", "Name", "b"},        // nor is one that runs on
  };
  for (const P& c : cases) {
    int n = soapxml::findnsprefix(c.text, c.name, out, sizeof out);
    if (c.prefix) {
      EXPECT_EQ(n, static_cast<int>(strlen(c.prefix))) << c.text;
      EXPECT_STREQ(out, c.prefix) << c.text;
    } else {
      EXPECT_LT(n, 0) << c.text;
    }
  }
  std::string longprefix = "<" + std::string(256, 'p') + ":Name>";
  EXPECT_LT(soapxml::findnsprefix(longprefix, "Name", out, sizeof out), 0);
}

TEST(FindStartTag, PositionAndLimits) {
  std::size_t pos = 0;
  std::string_view w = "xx<a k=\"1\">..<a>";
  EXPECT_EQ(soapxml::findstarttag(w, &pos, "a"), 3);  // "<a>" wins wherever it stands
  EXPECT_EQ(pos, 13u);
  pos = 0;
  EXPECT_EQ(soapxml::findstarttag("xx<a k=\"1\">", &pos, "a"), 9);
  EXPECT_EQ(pos, 2u);
  pos = 0;
  EXPECT_LT(soapxml::findstarttag("<a/>", &pos, "a"), 0);
  pos = 0;
  EXPECT_LT(soapxml::findstarttag("<a k=\"1\"", &pos, "a"), 0);
}

}  // namespace

// Attributes of a start tag, the element self-closing or not, under a path.
TEST(GetXmlAttribute, ReadsStartTagAttributes) {
  const char* text =
      "<s:Body><p:AbsoluteMove><p:Position><tt:PanTilt x=\"5E-1\" y='-1.0' space=\"u\"/>"
      "<tt:Zoom  x = \"1\"></tt:Zoom></p:Position><p:Speed><tt:PanTilt xx=\"9\" x=\"2\" y=\"3\"/></p:Speed>"
      "</p:AbsoluteMove></s:Body>";
  struct Case {
    const char* path;
    const char* element;
    const char* name;
    int result;
    const char* value;
  } cases[] = {
      {"/Position/", "PanTilt", "x", 4, "5E-1"},
      {"/Position/", "PanTilt", "y", 4, "-1.0"},
      {"/Position/", "PanTilt", "space", 1, "u"},
      {"/Position/", "Zoom", "x", 1, "1"},
      {"/Speed/", "PanTilt", "x", 1, "2"},  // not the x at the end of xx
      {"/Speed/", "Zoom", "x", soapxml::kXmlNotFound, ""},
      {"/Destination/", "PanTilt", "x", soapxml::kXmlPathMissing, ""},
      {"/Position/", "PanTilt", "z", soapxml::kXmlNotFound, ""},
      {nullptr, "PanTilt", "x", 4, "5E-1"},
  };
  for (const Case& c : cases) {
    char value[16];
    EXPECT_EQ(soapxml::getxmlattribute(text, c.path, c.element, c.name, value, sizeof value), c.result)
        << (c.path ? c.path : "-") << c.element << " " << c.name;
    EXPECT_STREQ(value, c.value) << (c.path ? c.path : "-") << c.element << " " << c.name;
  }
}
