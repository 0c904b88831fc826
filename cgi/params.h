// Reading request parameters into the value buffer, and storing them.
#pragma once

#include <cstddef>
#include <cstring>

#include "cgi/request.h"
#include "soapxml/writer.h"
#include "soapxml/xmlvalue.h"

namespace cgi {

// Whether the request text holds name anywhere.  getxmlvalue finds a value
// only as an element or attribute whose qualified name ends in the name, so
// a text without it has no value of that name: one search in place of the
// dozen that getxmlvalue makes on its way to "not found" (prefix lookups of
// the name and of every path element, start tags, the attribute fallback).
bool textholds(const Request& r, const char* name);

// getxmlvalue over the request text into the value buffer.  Handlers treat a
// result above 0 as present; a name the text does not hold gives
// kXmlNotFound with the value buffer cleared, as getxmlvalue would leave it.
inline int readvalue(Request& r, const char* name, const char* path = nullptr) {
  if (!textholds(r, name)) {
    std::memset(r.valuebuf, 0, sizeof r.valuebuf);
    return soapxml::kXmlNotFound;
  }
  return soapxml::getxmlvalue(r.text, path, name, r.valuebuf, static_cast<int>(sizeof r.valuebuf));
}

// The content of the index-th (from 0) element of this local name, any
// prefix, in the request text, zero-terminated in the scratch buffer: its
// length, or -1 when there is no such element or its content does not fit.
// For elements that a request may repeat; their children are then read from
// the scratch buffer with readchild.
int readelement(Request& r, const char* name, int index);

// getxmlvalue over the scratch buffer (an element that readelement read)
// into the value buffer.
inline int readchild(Request& r, const char* name) {
  return soapxml::getxmlvalue(r.scratch, nullptr, name, r.valuebuf, static_cast<int>(sizeof r.valuebuf));
}

// getxmlattribute over the request text into the value buffer (the element
// and the attribute name must both stand in the text).
inline int readattribute(Request& r, const char* path, const char* element, const char* name) {
  if (!textholds(r, element) || !textholds(r, name)) {
    std::memset(r.valuebuf, 0, sizeof r.valuebuf);
    return soapxml::kXmlNotFound;
  }
  return soapxml::getxmlattribute(r.text, path, element, name, r.valuebuf, static_cast<int>(sizeof r.valuebuf));
}

// A number in xs:float form ("-1.0", "5E-1", "1.5e1") as an int: its value
// truncated toward zero, saturated at the int range, with integer arithmetic
// only.  Blanks, a sign, digits with an optional fraction and an optional
// exponent are read up to the first other character; a text that does not
// begin with a number gives 0.  Without an exponent this is atoisat.
int floattoint(const char* text);

// Whether the value in the value buffer may go into a record text field:
// it must be well-formed XML character data (soapxml::isxmltext).  A value
// that is refused marks the request: it makes no further daemon exchange
// and is answered with the invalid-text fault (cgi/faults.h) whatever its
// handler ends with.
bool admittext(Request& r);

// Copies the value buffer into a record text field (cut to the field) when
// admittext allows it; the field is left as it was otherwise.
template <std::size_t N>
inline void storetext(Request& r, char (&field)[N]) {
  if (admittext(r)) soapxml::copyfield(field, r.valuebuf);
}

}  // namespace cgi
