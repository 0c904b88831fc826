// The answer form of a request.
//
// The web server chooses it with the CGI variable ONVIF_FORM: unset, empty
// or "specified" gives the specified documents; "standard" gives documents
// that validate against the ONVIF schemas, faults with an HTTP status, and
// a POST body read as one SOAP document (see getcgivars).  Any other value
// gives the specified form and one line on standard error.
#pragma once

#include "cgi/request.h"

namespace cgi {

inline constexpr const char kFormVariable[] = "ONVIF_FORM";

Form requestform();

// Whether the request is answered in the standard form.
inline bool standard(const Request& r) { return r.form == Form::standard; }

}  // namespace cgi
