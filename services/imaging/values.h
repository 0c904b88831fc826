// Request values of the imaging handlers.  Every value is optional: a
// missing one (an empty element counts as missing) leaves its field as it
// was (cleared, or for SetImagingSettings the daemon's current setting).
#pragma once

#include <cstddef>

#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "soapxml/writer.h"

// A range of the options documents: minimum, then maximum.
#define RANGE "<tt:Min>%d</tt:Min><tt:Max>%d</tt:Max>"

namespace imaging {

// A text value, cut to the field.
template <std::size_t N>
inline void readtext(cgi::Request& r, const char* name, const char* path, char (&field)[N]) {
  if (cgi::readvalue(r, name, path) > 0) cgi::storetext(r, field);
}

// VideoSourceToken, read without a path by every imaging handler.
template <std::size_t N>
inline void readtoken(cgi::Request& r, char (&field)[N]) {
  readtext(r, "VideoSourceToken", nullptr, field);
}

// An integer value with atoi semantics (0.5 and true give 0), in the
// standard form also in xs:float form ("5E1" is 50).  Returns false when it is
// missing; the caller then leaves its field alone.
inline bool readint(cgi::Request& r, const char* name, const char* path, int* out) {
  if (cgi::readvalue(r, name, path) < 1) return false;
  *out = cgi::standard(r) ? cgi::floattoint(r.valuebuf) : cgi::atoisat(r.valuebuf);
  return true;
}

// The standard form's imaging envelope around one response element.
#define IMAGING_STANDARD_DOCUMENT(element) ENVELOPE_TIMG_TT SOAP_BODY_START element SOAP_END CRLF

// One element for each blank-separated word of a daemon's list text, each
// printed with tpl (one %.*s); nothing for an empty list.
bool writewords(soapxml::Writer& w, const char* tpl, const char* list);

}  // namespace imaging
