// The subscription manager: Renew and Unsubscribe, for pull points and push
// subscriptions alike.  In the specified form they have no answer of their
// own (the fallback answer); in the standard form they act on the
// subscription of the event store that the request names.
#include "cgi/dispatch.h"
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "runtime/runtimedir.h"
#include "services/events/eventtime.h"
#include "services/events/events.h"
#include "services/events/subscriptions.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace events {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kRenewStandard[] =
    LONG_BODY_START
    "<wsnt:RenewResponse><wsnt:TerminationTime>%s</wsnt:TerminationTime><wsnt:CurrentTime>%s</wsnt:CurrentTime>"
    "</wsnt:RenewResponse>" LONG_END CRLF;
constexpr const char kUnsubscribeStandard[] = LONG_BODY_START "<wsnt:UnsubscribeResponse/>" LONG_END CRLF;

Outcome unknown(Request& r) {
  return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kUnknownSubscriptionReason,
                     cgi::kUnknownSubscriptionDetail);
}

}  // namespace

Outcome Renew(Request& r) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  const std::int64_t now = devicetime();
  std::int64_t expires = now + kDefaultTerminationS;
  if (cgi::readvalue(r, "TerminationTime") > 0 && !parsetime(r.valuebuf, now, &expires))
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kTerminationTimeReason, cgi::kTerminationTimeDetail);
  if (expires <= now)
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kTerminationTimeReason, cgi::kTerminationTimeDetail);
  if (expires > now + kMaxTerminationS) expires = now + kMaxTerminationS;
  runtime::EventStore store;
  if (store.open(runtime::runtimedir()) != runtime::StoreOpen::ok) return cgi::faileventstore(r);
  runtime::Subscription* sub = runtime::findsubscription(store.store(), requestsubscription(r), now);
  if (sub == nullptr) return unknown(r);
  sub->expires = expires;
  store.close();
  char current[32], termination[32];
  timetext(now, current, sizeof current);
  timetext(expires, termination, sizeof termination);
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kRenewStandard, termination, current);
  return Outcome::respond;
}

Outcome Unsubscribe(Request& r) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  runtime::EventStore store;
  if (store.open(runtime::runtimedir()) != runtime::StoreOpen::ok) return cgi::faileventstore(r);
  runtime::Subscription* sub = runtime::findsubscription(store.store(), requestsubscription(r), devicetime());
  if (sub == nullptr) return unknown(r);
  runtime::removesubscription(*sub);
  store.close();
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, "%-s", kUnsubscribeStandard);
  return Outcome::respond;
}

}  // namespace events
