// The device I/O service's documents: one copy of the envelope start, and
// the bodies after it (DEVICEIO_BODY), formatted with
// soapxml::formatdocument.
#pragma once

#include "cgi/request.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace deviceio {

inline constexpr const char kDeviceIOHead[] = ENVELOPE_TMD_TT SOAP_BODY_START;
#define DEVICEIO_BODY(content) content SOAP_END CRLF

// The document whose response element `element` is empty.
inline void respondempty(cgi::Request& r, const char* element) {
  soapxml::formatdocument(r.response, sizeof r.response, kDeviceIOHead, DEVICEIO_BODY("<%s/>"), element);
}

}  // namespace deviceio
