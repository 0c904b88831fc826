#include "cgi/emission.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "cgi/auth.h"
#include "cgi/channel.h"
#include "cgi/faults.h"
#include "cgi/form.h"
#include "ipc/kv.h"
#include "ipc/transport.h"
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
constexpr const char kFaultStandard3[] = ENVELOPE_FAULT_STANDARD FAULT_CODE_START
    "<soap:Subcode><soap:Value>%s</soap:Value></soap:Subcode>" FAULT_CODE_END FAULT_REST;
constexpr const char kFaultStandard2[] = ENVELOPE_FAULT_STANDARD FAULT_CODE_START FAULT_CODE_END FAULT_REST;

void writeall(const char* text, std::size_t length) { writeoutput(text, length); }

constexpr const char kStatusOk[] = "Status: 200 OK\r\n";
constexpr const char kStatusBadRequest[] = "Status: 400 Bad Request\r\n";
constexpr const char kStatusServerError[] = "Status: 500 Internal Server Error\r\n";

constexpr const char kHeader[] = "%-s" "%-s" "%-s" "Content-Length: %u\r\n" "Connection: close\r\n\r\n";

// The five header lines and the empty line: status, server, the given
// Content-Type line, the length of what follows, connection; written at
// once.  The standard form names this program as the server and its
// answers SOAP 1.2's media type, whatever the Content-Type line says.
void writeheader(const Request& r, const char* status, const char* contenttype, std::size_t length) {
  static constexpr const char kServer[] = "Server: gSOAP/2.7\r\n";
  const char* server = standard(r) ? kStandardServerLine : kServer;
  if (standard(r)) contenttype = kStandardContentTypeLine;
  char header[sizeof kHeader + 256 + sizeof Request::contenttype] = "";
  soapxml::Writer lines(header);
  lines.print<kHeader>(status, server, contenttype, static_cast<unsigned>(length));
  writeall(header, lines.length());
}

void emitfault(Request& r) {
  soapxml::copyfield(r.contenttype, kFaultContentType);
  const std::size_t length = formatfault(r);
  if (standard(r)) {
    // SOAP over HTTP: a Sender fault is a client error, any other a server error.
    const bool sender = std::strcmp(r.fault.code, kFaultCodeSender) == 0;
    writeheader(r, sender ? kStatusBadRequest : kStatusServerError, kStandardContentTypeLine, length);
  } else {
    writeall(r.contenttype, strnlen(r.contenttype, sizeof r.contenttype));
  }
  writeall(r.response, length);
}

}  // namespace

std::size_t formatfault(Request& r) {
  FaultRecord& f = r.fault;
  r.response[0] = 0;
  if (std::strcmp(f.form, kFaultForm2) == 0) {
    soapxml::formatinto(r.response, sizeof r.response, standard(r) ? kFaultStandard2 : kFaultTemplate2, soapxml::fieldstr(f.code),
                        soapxml::fieldstr(f.subcode), soapxml::fieldstr(f.reason), soapxml::fieldstr(f.detail));
  } else {
    soapxml::formatinto(r.response, sizeof r.response, standard(r) ? kFaultStandard3 : kFaultTemplate3, soapxml::fieldstr(f.code),
                        soapxml::fieldstr(f.subcode), soapxml::fieldstr(f.subsubcode),
                        soapxml::fieldstr(f.reason), soapxml::fieldstr(f.detail));
  }
  return strnlen(r.response, sizeof r.response);
}

void emit(Request& r, Outcome outcome) {
  std::size_t length = strnlen(r.response, sizeof r.response);
  if (outcome != Outcome::fail && length < kMinimumResponse) {
    if (standard(r)) {
      failnotsupported(r);
    } else {
      setdefaultfault(r.fault);
    }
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
  r.contenttype[sizeof r.contenttype - 1] = 0;
  writeheader(r, kStatusOk, r.contenttype, length);
  writeall(r.response, length);
  // The output leaves when the request ends, in one write with whatever
  // ends it; only a notification makes it leave first.
  if (r.apply == 1) {
    flushoutput();
    // A web server may end the program as soon as the response is complete;
    // the notification that follows it must not be lost that way.  The
    // exchange is bounded, so ignoring SIGTERM for it cannot keep us alive.
    std::signal(SIGTERM, SIG_IGN);
    // The notification is no part of the request's exchanges: it has a
    // deadline of its own, and what it gives changes nothing.
    ipc::newrequest();
    KV_ScopesChanged();
  }
}

}  // namespace cgi
