// The device I/O service's documents.
#pragma once

#include "soapxml/envelopes.h"

#define DEVICEIO_DOCUMENT(content) ENVELOPE_TMD_TT SOAP_BODY_START content SOAP_END CRLF
#define DEVICEIO_EMPTY(element) DEVICEIO_DOCUMENT("<" element "/>")
