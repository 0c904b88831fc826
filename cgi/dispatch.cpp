#include "cgi/dispatch.h"

#include <cstring>
#include <string_view>

#include "cgi/auth.h"
#include "cgi/emission.h"
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/operations.h"
#include "cgi/routing.h"
#include "ipc/transport.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace cgi {

namespace {

// The answer to a pair that names no known operation.
constexpr const char kFallbackAnswer[] =
    ENVELOPE_UPPER_TDS SOAP_BODY_START "<tds:GetWsdlUrlResponse><tds:WsdlUrl>"
                                       "Other!"
                                       "</tds:WsdlUrl></tds:GetWsdlUrlResponse>" SOAP_END;

void clearpair(Request& r) {
  std::memset(r.text, 0, sizeof r.text);
  std::memset(r.response, 0, sizeof r.response);
  std::memset(r.work, 0, sizeof r.work);
  std::memset(r.fragment, 0, sizeof r.fragment);
  std::memset(r.valuebuf, 0, sizeof r.valuebuf);
  std::memset(r.scratch, 0, sizeof r.scratch);
  std::memset(r.smallscratch, 0, sizeof r.smallscratch);
  std::memset(&r.fault, 0, sizeof r.fault);
  soapxml::copyfield(r.contenttype, kDefaultContentType);
}

// handlepair on a Request that is already clean.
Outcome dispatchpair(Request& r, const char* name, const char* value) {
  // The request text is the name followed directly by the value, cut to what
  // the buffer holds; the operation is still chosen from the whole value.
  soapxml::Writer text(r.text);
  std::size_t room = sizeof r.text - 1;
  std::string_view n(name), v(value);
  if (n.size() > room) n = n.substr(0, room);
  text.put(n);
  room -= n.size();
  if (v.size() > room) v = v.substr(0, room);
  text.put(v);

  r.value = value;
  const Selection s = selectoperation(std::string_view(r.text, text.length()), std::string_view(value));
  if (s.op == nullptr) return noentry(r);
  if (!authorize(r, *s.op)) return Outcome::fail;
  // Names that two services share go to the service the request names.
  return routedhandler(*s.op, s.ns, r.form)(r);
}

// The request-wide rules that overrule a handler's outcome: a refused
// request value, then a failed daemon exchange.
Outcome settle(Request& r, Outcome outcome) {
  if (r.refusedtext != 0) return failinvalidtext(r);
  if (ipc::exchangefailed()) return failunavailable(r);
  return outcome;
}

}  // namespace

Outcome fallbackanswer(Request& r) {
  soapxml::copyfield(r.work, kFallbackAnswer);
  std::memcpy(r.response, r.work, sizeof kFallbackAnswer);
  return Outcome::nextpair;
}

Outcome noentry(Request& r) { return standard(r) ? failnotsupported(r) : fallbackanswer(r); }

Outcome handlepair(Request& r, const char* name, const char* value) {
  clearpair(r);
  return dispatchpair(r, name, value);
}

int run(Request& r) {
  // r arrives zero-filled, so after the Content-Type line it is as clean
  // as clearpair leaves it: the first pair needs no clearing, and the
  // ~50 KB of buffers are neither written nor paged in before a handler
  // uses them.
  soapxml::copyfield(r.contenttype, kDefaultContentType);
  r.refusedtext = 0;
  r.form = requestform();
  ipc::newrequest();
  char** pairs = getcgivars(r.form);
  Outcome outcome = Outcome::respond;
  if (pairs == nullptr || pairs[0] == nullptr || pairs[1] == nullptr) {
    // Nothing to dispatch.  With authentication on, this too needs
    // credentials, so that a client that probes with an empty request is
    // challenged.
    static constexpr Operation kNoOperation{"", respondatonce};
    if (!authorize(r, kNoOperation)) outcome = Outcome::fail;
  } else {
    for (std::size_t i = 0; pairs[2 * i] != nullptr && pairs[2 * i + 1] != nullptr; ++i) {
      const char* name = pairs[2 * i];
      const char* value = pairs[2 * i + 1];
      outcome = settle(r, i == 0 ? dispatchpair(r, name, value) : handlepair(r, name, value));
      if (outcome != Outcome::nextpair) break;
    }
  }
  emit(r, outcome);
  return 0;
}

}  // namespace cgi
