// The operation element of a SOAP envelope: the first element child of its
// Body, found by following the tag structure (not by searching for names),
// and the namespace its prefix is bound to.
//
// A light scanner, not a parser: it skips the prolog, comments, processing
// instructions and CDATA sections, honours quoted attribute values, and
// counts element depth so that nothing in the Header or in an attribute can
// pass for the operation.  It reads namespace declarations only on the
// three tags that enclose the operation element (Envelope, Body and the
// element itself).
#pragma once

#include <string_view>

namespace soapxml {

struct BodyElement {
  bool envelope = false;  // the text's root element is an Envelope
  std::string_view local;  // the operation element's local name; empty when there is none
  std::string_view ns;     // the namespace its prefix is bound to; empty when undeclared
};

// The operation element of text.  envelope is false when the first element
// of text is not named Envelope (whatever its prefix); then local and ns are
// empty too.
BodyElement bodyelement(std::string_view text);

// The value of the namespace declaration of prefix ("" for the default
// namespace) within one start tag, from its '<' through its '>'; found
// tells whether the tag declares it.
std::string_view xmlnsdeclaration(std::string_view tag, std::string_view prefix, bool* found);

}  // namespace soapxml
