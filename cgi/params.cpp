#include "cgi/params.h"

#include <cstring>
#include <string_view>

#include "cgi/form.h"
#include "ipc/transport.h"
#include "soapxml/xmltext.h"

namespace cgi {

bool admittext(Request& r) {
  r.valuebuf[sizeof r.valuebuf - 1] = 0;
  if (!soapxml::isxmltext(std::string_view(r.valuebuf))) {
    r.refusedtext = 1;
    ipc::closeexchanges();
    return false;
  }
  // A SOAP document carries text with its references; the record holds
  // the characters they stand for, and the escaper writes them back.
  if (standard(r)) soapxml::decodereferences(r.valuebuf);
  return true;
}

}  // namespace cgi
