// XML character data: the check of request values and the one escaper that
// every inserted text passes on its way into a document.
//
// Well-formed character data is UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, not U+FFFE or U+FFFF), holds no '<', no "]]>",
// no C0 control character other than tab, LF and CR, and no '&' that does
// not begin one of the references &amp; &lt; &gt; &quot; &apos; &#N; &#xH;
// (N and H naming a character that XML allows).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace soapxml {

// Where an inserted text stands in the document.
enum class TextContext {
  content,         // element content
  doublequoted,    // inside an attribute value in double quotes
  singlequoted,    // inside an attribute value in single quotes
};

// Whether text may be stored as it is: well-formed character data (above)
// that holds no Unicode control character other than tab, LF and CR (C0,
// DEL and C1 are refused).
bool isxmltext(std::string_view text);

// Writes text into out[0..capacity) as well-formed character data for the
// given context and returns the number of bytes written, or -1 when the
// result does not fit (out is then left in an unspecified state; nothing is
// written past capacity).  Well-formed text is copied byte for byte; a '<'
// becomes &lt;, an '&' that begins no reference &amp;, the '>' of "]]>"
// &gt;, the quote of the surrounding attribute value &quot; or &apos;, and
// every byte that is not part of an allowed UTF-8 character becomes '?'.
// No terminating zero is written.
long escapeinto(char* out, std::size_t capacity, std::string_view text, TextContext context);

// The number of bytes escapeinto writes for text (no bound).
std::size_t escapedlength(std::string_view text, TextContext context);

}  // namespace soapxml

namespace soapxml {

// Whether text is a well-formed XML fragment that may stand as element
// content of a document whose envelope declares the prefixes `declared`:
// character data (as for escapeinto, C1 and DEL allowed) and whole
// elements with ASCII names and quoted attribute values, every prefix
// declared (by `declared` or an xmlns:p of an enclosing element), no
// comments, processing instructions, CDATA sections or DOCTYPE, at most
// 32 levels deep.
bool isxmlfragment(std::string_view text, std::initializer_list<std::string_view> declared);

}  // namespace soapxml

namespace soapxml {

// Decodes text into out (capacity bytes, zero-terminated): every reference
// that escapeinto leaves standing (&amp; &lt; &gt; &quot; &apos; &#N;
// &#xH;) becomes the character it names, in UTF-8; everything else stays.
// Returns the length, or -1 when it does not fit.  The decoded text is never
// longer than text, and out may be text itself.
int decodexmltext(std::string_view text, char* out, std::size_t capacity);

// decodexmltext in place.  Returns the new length.
std::size_t decodereferences(char* text);

}  // namespace soapxml
