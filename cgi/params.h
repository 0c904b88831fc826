// Reading request parameters into the value buffer.
#pragma once

#include "cgi/request.h"
#include "soapxml/xmlvalue.h"

namespace cgi {

// getxmlvalue over the request text into the value buffer.  Handlers treat a
// result above 0 as present.
inline int readvalue(Request& r, const char* name, const char* path = nullptr) {
  return soapxml::getxmlvalue(r.text, path, name, r.valuebuf, static_cast<int>(sizeof r.valuebuf));
}

}  // namespace cgi
