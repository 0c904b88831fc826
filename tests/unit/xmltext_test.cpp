#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "soapxml/writer.h"
#include "soapxml/xmltext.h"

namespace {

using soapxml::TextContext;

std::string escape(const std::string& text, TextContext context) {
  char out[256];
  const long n = soapxml::escapeinto(out, sizeof out, text, context);
  EXPECT_GE(n, 0) << text;
  EXPECT_EQ(static_cast<std::size_t>(n), soapxml::escapedlength(text, context)) << text;
  return n < 0 ? std::string() : std::string(out, static_cast<std::size_t>(n));
}

// One row per class of byte or reference: whether it may be stored, and
// what it becomes in element content and in each kind of attribute value.
TEST(XmlText, CheckAndEscapeByClass) {
  struct Case {
    const char* what;
    std::string text;
    bool stored;
    const char* content;
    const char* doublequoted;
    const char* singlequoted;
  } cases[] = {
      {"plain ASCII", "camera-7 Lund", true, "camera-7 Lund", "camera-7 Lund", "camera-7 Lund"},
      {"empty", "", true, "", "", ""},
      {"two-byte UTF-8", "G\xC3\xB6teborg", true, "G\xC3\xB6teborg", "G\xC3\xB6teborg", "G\xC3\xB6teborg"},
      {"three-byte UTF-8", "\xE2\x82\xAC", true, "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"four-byte UTF-8", "\xF0\x9F\x93\xB7", true, "\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},
      {"tab LF CR", "a\tb\nc\rd", true, "a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"named references", "&amp;&lt;&gt;&quot;&apos;", true, "&amp;&lt;&gt;&quot;&apos;",
       "&amp;&lt;&gt;&quot;&apos;", "&amp;&lt;&gt;&quot;&apos;"},
      {"character references", "&#65;&#x41;&#X41;", false, "&#65;&#x41;&amp;#X41;", "&#65;&#x41;&amp;#X41;",
       "&#65;&#x41;&amp;#X41;"},
      {"reference to a forbidden character", "&#0;&#x1;&#xD800;&#xFFFE;&#1114112;", false,
       "&amp;#0;&amp;#x1;&amp;#xD800;&amp;#xFFFE;&amp;#1114112;",
       "&amp;#0;&amp;#x1;&amp;#xD800;&amp;#xFFFE;&amp;#1114112;",
       "&amp;#0;&amp;#x1;&amp;#xD800;&amp;#xFFFE;&amp;#1114112;"},
      {"bare ampersand", "Tom & Jerry", false, "Tom &amp; Jerry", "Tom &amp; Jerry", "Tom &amp; Jerry"},
      {"unterminated references", "&amp &#; &#x; &", false, "&amp;amp &amp;#; &amp;#x; &amp;",
       "&amp;amp &amp;#; &amp;#x; &amp;", "&amp;amp &amp;#; &amp;#x; &amp;"},
      {"less-than", "</tt:Name><tt:Forged>", false, "&lt;/tt:Name>&lt;tt:Forged>", "&lt;/tt:Name>&lt;tt:Forged>",
       "&lt;/tt:Name>&lt;tt:Forged>"},
      {"greater-than", "a>b", true, "a>b", "a>b", "a>b"},
      {"end of a CDATA section", "a]]>b", false, "a]]&gt;b", "a]]&gt;b", "a]]&gt;b"},
      {"double quote", "say \"hi\"", true, "say \"hi\"", "say &quot;hi&quot;", "say \"hi\""},
      {"single quote", "don't", true, "don't", "don't", "don&apos;t"},
      {"C0 control", "a\x01" "b\x1F" "c", false, "a?b?c", "a?b?c", "a?b?c"},
      {"DEL and C1 controls", "a\x7F" "b\xC2\x85" "c", false, "a\x7F" "b\xC2\x85" "c", "a\x7F" "b\xC2\x85" "c",
       "a\x7F" "b\xC2\x85" "c"},
      {"byte that is never UTF-8", "a\xFF" "b", false, "a?b", "a?b", "a?b"},
      {"lone continuation byte", "a\x80" "b", false, "a?b", "a?b", "a?b"},
      {"overlong form", "\xC0\xBC", false, "??", "??", "??"},
      {"surrogate", "\xED\xA0\x80", false, "???", "???", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, "????", "????", "????"},
      {"sequence cut short", "ab\xE2\x82", false, "ab??", "ab??", "ab??"},
      {"U+FFFE", "\xEF\xBF\xBE", false, "???", "???", "???"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(soapxml::isxmltext(c.text), c.stored) << c.what;
    EXPECT_EQ(escape(c.text, TextContext::content), c.content) << c.what;
    EXPECT_EQ(escape(c.text, TextContext::doublequoted), c.doublequoted) << c.what;
    EXPECT_EQ(escape(c.text, TextContext::singlequoted), c.singlequoted) << c.what;
    // What the escaper writes is always text that may be stored, but for
    // the control characters XML allows.
    const std::string out = escape(c.text, TextContext::doublequoted);
    if (std::strcmp(c.what, "DEL and C1 controls") != 0) {
      EXPECT_TRUE(soapxml::isxmltext(out)) << c.what;
    }
  }
}

// The escaper reads plain runs many bytes at a time: a byte that needs more
// than a copy is found wherever it stands in a text of any length.
TEST(XmlText, EscapeFindsASpecialByteAtAnyPosition) {
  const struct {
    char byte;
    const char* becomes;
  } kSpecials[] = {{'<', "&lt;"}, {'&', "&amp;"}, {'\x01', "?"}, {'\xff', "?"}, {'\'', "&apos;"}};
  for (std::size_t length = 1; length <= 48; ++length) {
    EXPECT_EQ(escape(std::string(length, 'a'), TextContext::singlequoted), std::string(length, 'a'));
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& special : kSpecials) {
        std::string text(length, 'a');
        text[at] = special.byte;
        const std::string expected = std::string(at, 'a') + special.becomes + std::string(length - at - 1, 'a');
        EXPECT_EQ(escape(text, TextContext::singlequoted), expected) << length << " " << at;
      }
    }
  }
}

TEST(XmlText, EscapeNeverWritesPastItsCapacity) {
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(soapxml::escapeinto(out, 8, "<<<", TextContext::content), -1);
  for (std::size_t i = 8; i < sizeof out; ++i) EXPECT_EQ(out[i], '#');
  EXPECT_EQ(soapxml::escapeinto(out, 8, "<a", TextContext::content), 5);
}

// The formatter escapes each %s for where it stands and copies %-s.
TEST(XmlText, FormatterEscapesTextByContext) {
  char out[256];
  const int n = soapxml::formatinto(out, sizeof out, "<a x=\"%s\" y='%s'>%s%-s%.*s</a>%d %u %%", "\"<'&", "\"<'&",
                                    "\"<'&", "<b/>", 2, "<<<", -7, 7u);
  EXPECT_STREQ(out, "<a x=\"&quot;&lt;'&amp;\" y='\"&lt;&apos;&amp;'>\"&lt;'&amp;<b/>&lt;&lt;</a>-7 7 %");
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  // The XML declaration's quotes and tags are followed too.
  soapxml::formatinto(out, sizeof out, "<?xml version='1.0'?><a>%s</a>", "it's");
  EXPECT_STREQ(out, "<?xml version='1.0'?><a>it's</a>");
}

// Numbers as the C library prints them, at the edges of the digit count
// and of the 32-bit range.
TEST(XmlText, FormatterNumbersAreDecimal) {
  for (unsigned v : {0u, 9u, 10u, 99u, 100u, 429496729u, 429496730u, 999999999u, 1000000000u, 2147483647u, 2147483648u,
                     4294967289u, 4294967290u, 4294967295u}) {
    char out[32], expected[32];
    soapxml::formatinto(out, sizeof out, "%u %d", v, static_cast<int>(v));
    std::snprintf(expected, sizeof expected, "%u %d", v, static_cast<int>(v));
    EXPECT_STREQ(out, expected);
  }
}

TEST(XmlText, FormatterIsAllOrNothing) {
  char out[16] = "keep";
  soapxml::Writer w(out);
  EXPECT_FALSE(w.printf("%s", "<<<<<<<<"));
  EXPECT_STREQ(out, "keep");
  EXPECT_TRUE(w.truncated());
  // What the failed append had written is zeroed again.
  for (std::size_t i = std::strlen("keep"); i < sizeof out; ++i) EXPECT_EQ(out[i], 0) << i;
}

// A template known at build time is written by print<> with the bytes
// printf writes for it, the failures included.
constexpr char kMixed[] = "<a x=\"%s\" y='%s'>%s%-s%.*s%-.*s</a>%d %u %%";
constexpr char kTagBetween[] = "<a x=\"1\"><b>%s</b><c y='%s'/>%d";
constexpr char kEndsWithConversion[] = "%u";
constexpr char kOnlyLiteral[] = "<a/>";

template <const char* T, typename... A>
void expectsame(std::size_t cap, const A&... a) {
  char viaprint[256] = "x";
  char viaprintf[256] = "x";
  soapxml::Writer p(viaprint, cap), f(viaprintf, cap);
  const bool printed = p.print<T>(a...);
  EXPECT_EQ(printed, f.printf(T, a...)) << T;
  EXPECT_EQ(std::memcmp(viaprint, viaprintf, sizeof viaprint), 0) << T << ": " << viaprint << " | " << viaprintf;
  EXPECT_EQ(p.length(), f.length()) << T;
  EXPECT_EQ(p.truncated(), f.truncated()) << T;
}

TEST(XmlText, BuildTimeTemplatesWriteWhatPrintfWrites) {
  const char* hostile = "\"<'&]]>\xff";
  for (std::size_t cap : {std::size_t{256}, std::size_t{40}, std::size_t{3}}) {
    expectsame<kMixed>(cap, hostile, hostile, hostile, "<b/>", 2, "<<<", 3, "<c/>x", -2147483647 - 1, 4294967295u);
    expectsame<kTagBetween>(cap, hostile, hostile, 0);
    expectsame<kEndsWithConversion>(cap, 7u);
    expectsame<kOnlyLiteral>(cap);
  }
}

TEST(XmlText, Fragments) {
  struct Case {
    const char* text;
    bool fragment;
  } cases[] = {
      {"", true},
      {"plain &amp; text", true},
      {"<tds:SupportInformation><tt:String>up</tt:String></tds:SupportInformation>", true},
      {"<tt:A x=\"1\" y='2'/><tt:B/>", true},
      {"<a xmlns:p=\"urn:x\"><p:b p:c=\"1\"/></a>", true},
      {"<a xmlns:p=\"urn:x\"></a><p:b/>", false},  // the declaration ends with its element
      {"<q:a/>", false},                           // a prefix nobody declares
      {"<a>", false},
      {"</a>", false},
      {"<a></b>", false},
      {"<a x=1/>", false},
      {"<a x=\"1\" x=\"2\"/>", false},
      {"<a x=\"<\"/>", false},
      {"Tom & Jerry", false},
      {"<!-- c -->", false},
      {"<![CDATA[x]]>", false},
      {"a]]>b", false},
      {"<a>\xFF</a>", false},
      {"<a x=\"1\"y=\"2\"/>", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(soapxml::isxmlfragment(c.text, {"soap", "tds", "xs", "tt"}), c.fragment) << c.text;
  std::string deep;
  for (int i = 0; i < 33; ++i) deep += "<a>";
  for (int i = 0; i < 33; ++i) deep += "</a>";
  EXPECT_FALSE(soapxml::isxmlfragment(deep, {}));
}

}  // namespace
