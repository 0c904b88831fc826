#include "cgi/params.h"

#include <cstring>
#include <string_view>

#include "ipc/transport.h"
#include "soapxml/xmltext.h"

namespace cgi {

bool admittext(Request& r) {
  if (soapxml::isxmltext(std::string_view(r.valuebuf, strnlen(r.valuebuf, sizeof r.valuebuf)))) return true;
  r.refusedtext = 1;
  ipc::closeexchanges();
  return false;
}

}  // namespace cgi
