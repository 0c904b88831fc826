#include "cgi/emission.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "cgi/auth.h"
#include "cgi/faults.h"
#include "ipc/kv.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace cgi {

namespace {

// A response buffer shorter than this is no answer: the default fault goes out.
constexpr std::size_t kMinimumResponse = 10;

constexpr const char kFaultContentType[] = "Content-Type: application/soap+xml; charset=UTF-8\n\n";

#define FAULT_CODE_START "<soap:Body><soap:Fault><soap:Code><soap:Value>%s</soap:Value><soap:Subcode><soap:Value>%s</soap:Value>"
#define FAULT_CODE_END "</soap:Subcode></soap:Code>"
#define FAULT_REST                                                                  \
  "<soap:Reason><soap:Text xml:lang=\"en\">%s</soap:Text></soap:Reason>"            \
  "<soap:Node>" SOAP_ULTIMATE_RECEIVER_NODE "</soap:Node>"                           \
  "<soap:Role>" SOAP_ULTIMATE_RECEIVER_ROLE "</soap:Role>"                           \
  "<soap:Detail><soap:Text>%s</soap:Text></soap:Detail></soap:Fault>" SOAP_END CRLF

constexpr const char kFaultTemplate3[] =
    ENVELOPE_FAULT FAULT_CODE_START "<soap:Subcode><soap:Value>%s</soap:Value></soap:Subcode>" FAULT_CODE_END FAULT_REST;
constexpr const char kFaultTemplate2[] = ENVELOPE_FAULT FAULT_CODE_START FAULT_CODE_END FAULT_REST;

void writeall(const char* text, std::size_t length) { std::fwrite(text, 1, length, stdout); }

void emitfault(Request& r) {
  soapxml::copyfield(r.contenttype, kFaultContentType);
  const std::size_t length = formatfault(r);
  writeall(r.contenttype, strnlen(r.contenttype, sizeof r.contenttype));
  writeall(r.response, length);
  std::fflush(stdout);
}

}  // namespace

std::size_t formatfault(Request& r) {
  FaultRecord& f = r.fault;
  r.response[0] = 0;
  if (std::strcmp(f.form, kFaultForm2) == 0) {
    soapxml::formatinto(r.response, sizeof r.response, kFaultTemplate2, soapxml::fieldstr(f.code),
                        soapxml::fieldstr(f.subcode), soapxml::fieldstr(f.reason), soapxml::fieldstr(f.detail));
  } else {
    soapxml::formatinto(r.response, sizeof r.response, kFaultTemplate3, soapxml::fieldstr(f.code),
                        soapxml::fieldstr(f.subcode), soapxml::fieldstr(f.subsubcode),
                        soapxml::fieldstr(f.reason), soapxml::fieldstr(f.detail));
  }
  return strnlen(r.response, sizeof r.response);
}

void emit(Request& r, Outcome outcome) {
  std::size_t length = strnlen(r.response, sizeof r.response);
  if (outcome != Outcome::fail && length < kMinimumResponse) {
    setdefaultfault(r.fault);
    outcome = Outcome::fail;
  }
  if (outcome == Outcome::fail && r.auth.status != 0) {
    emitrefusal(r);
    return;
  }
  if (outcome == Outcome::fail) {
    emitfault(r);
    return;
  }
  char lengthline[48];
  int n = soapxml::formatinto(lengthline, sizeof lengthline, "Content-Length: %u\r\n", static_cast<unsigned>(length));
  static constexpr const char kStatus[] = "Status: 200 OK\r\nServer: gSOAP/2.7\r\n";
  static constexpr const char kConnection[] = "Connection: close\r\n\r\n";
  writeall(kStatus, sizeof kStatus - 1);
  writeall(r.contenttype, strnlen(r.contenttype, sizeof r.contenttype));
  writeall(lengthline, static_cast<std::size_t>(n > 0 ? n : 0));
  writeall(kConnection, sizeof kConnection - 1);
  writeall(r.response, length);
  std::fflush(stdout);
  if (r.apply == 1) {
    // A web server may end the program as soon as the response is complete;
    // the notification that follows it must not be lost that way.  The
    // exchange is bounded, so ignoring SIGTERM for it cannot keep us alive.
    std::signal(SIGTERM, SIG_IGN);
    KV_ScopesChanged();
  }
}

}  // namespace cgi
