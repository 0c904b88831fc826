// A namespace-aware pull reader over one XML document held in memory.
//
// Unlike getxmlvalue it follows the XML structure: every element and
// attribute name is resolved through the namespace declarations of the
// element itself and of every enclosing element, so a prefix means what its
// declaration says wherever the declaration stands.  It stores nothing but
// views into the document and fixed tables; there is no allocation.
//
// It accepts a document whose root element is well formed: an XML
// declaration, processing instructions, comments and white space around
// it; start and end tags that pair up; quoted attributes; text with the
// predefined entity and character references.  It refuses a DOCTYPE,
// CDATA sections, an undeclared prefix, a nesting deeper than kNsMaxDepth
// and more declarations or attributes than its tables hold.  Whatever
// follows the end of the root element is not read.
#pragma once

#include <cstddef>
#include <string_view>

namespace soapxml {

inline constexpr int kNsMaxDepth = 16;
inline constexpr int kNsMaxDeclarations = 32;
inline constexpr int kNsMaxAttributes = 16;

class NsReader {
 public:
  enum Event : int {
    kStart,  // a start tag (also of an empty element, which then gives kEnd)
    kEnd,    // an end tag
    kText,   // character data inside an element, raw (references not decoded)
    kDone,   // the root element has ended
    kError,  // not well formed, or beyond the reader's limits; final
  };

  explicit NsReader(std::string_view document) : doc_(document) {}

  Event next();

  // The current element (at kStart and kEnd; at kText the enclosing one).
  std::string_view ns() const { return ns_; }
  std::string_view local() const { return local_; }
  // 1 for the root element.
  int depth() const { return depth_; }

  // At kText: the text, exactly as written.
  std::string_view text() const { return text_; }

  // At kStart: the raw value of the attribute with this namespace ("" for
  // an unprefixed attribute) and local name.
  bool attribute(std::string_view ns, std::string_view local, std::string_view* value) const;

  // The URI bound to prefix ("" for the default namespace) in the scope of
  // the current element.  False when it is not declared.
  bool resolve(std::string_view prefix, std::string_view* uri) const;

 private:
  Event fail() { return state_ = kError; }
  Event starttag();
  Event endtag();
  bool skipmisc();  // declaration, PIs, comments, white space
  bool checktext(std::string_view s) const;

  struct Declaration {
    std::string_view prefix, uri;
    int depth;
  };
  struct Attribute {
    std::string_view qname, value;
  };

  std::string_view doc_;
  std::size_t pos_ = 0;
  Event state_ = kText;
  bool started_ = false;
  bool pendingend_ = false;
  int depth_ = 0;
  std::string_view open_[kNsMaxDepth + 1];  // qualified names of the open elements
  Declaration decls_[kNsMaxDeclarations];
  int ndecls_ = 0;
  Attribute attrs_[kNsMaxAttributes];
  int nattrs_ = 0;
  std::string_view ns_, local_, text_;
};

// Splits "p:l" into prefix and local name ("" and the whole name without a colon).
void splitqname(std::string_view qname, std::string_view* prefix, std::string_view* local);

}  // namespace soapxml
