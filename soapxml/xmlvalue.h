// Path-based value extraction from the request text, by plain text search.
//
// There is no XML parser.  getxmlvalue finds the namespace prefix that the
// request uses for each name, narrows the search to the elements of the path
// one after the other, and returns the text content of the target element,
// or, when there is no such element, the value of an attribute of that name.
// Values are taken verbatim: no entity decoding, no trimming.
#pragma once

#include <cstddef>
#include <string_view>

namespace soapxml {

// Result codes of getxmlvalue (n >= 0 is the value's length).
enum XmlValueResult : int {
  kXmlNoArgument = -1,       // no text, no name or no value buffer
  kXmlBadPath = -2,          // a path of one character that is not '/'
  kXmlPathTooDeep = -4,      // more than kXmlMaxSegments segments
  kXmlPathMissing = -5,      // a path element is missing and the attribute fallback found nothing
  kXmlPathUnclosed = -6,     // a path element has its start tag but no closing tag
  kXmlNotFound = -7,         // neither the element nor an attribute of that name
  kXmlUnclosed = -8,         // the element's start tag but not its closing tag
  kXmlTooLong = -9,          // the value has capacity characters or more
};

inline constexpr int kXmlMaxSegments = 10;
// Names, prefixes, qualified names and start tags hold at most this many characters.
inline constexpr std::size_t kXmlMaxName = 255;

// text: the request text; path: "/A/B/" or nullptr; name: a local name.
// The value buffer is cleared over its whole capacity first, so a found value
// is always zero-terminated and a failure leaves it all zeros.
int getxmlvalue(const char* text, const char* path, const char* name, char* value, int capacity);

// An attribute of an element's start tag, the element possibly self-closing
// (<tt:PanTilt x="0.5" y="-1"/>).  Each element of the path ("/A/B/" or
// nullptr) must have its closing tag and narrows the search; in what is left,
// the first start tag of element is searched for the attribute name
// (unprefixed, its value in double or single quotes).  Result codes and the
// value buffer as for getxmlvalue.
int getxmlattribute(const char* text, const char* path, const char* element, const char* name, char* value,
                    int capacity);

// The prefix that text uses for the local name, copied to out (capacity
// bytes).  Returns its length, or a negative number when there is none.
int findnsprefix(std::string_view text, std::string_view localname, char* out, std::size_t capacity);

// Looks for the start tag of the qualified name within window, from *pos.
// Returns the length of the start tag and moves *pos to its '<', or a
// negative number when it is not found.
int findstarttag(std::string_view window, std::size_t* pos, std::string_view qname);

}  // namespace soapxml
