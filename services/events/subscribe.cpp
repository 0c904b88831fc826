// Subscribe (WS-BaseNotification): a push subscription of the event store,
// whose messages notifyd posts to the consumer address as wsnt:Notify.
// Standard form only; the specified form has no answer of its own (the
// fallback answer).
#include "cgi/dispatch.h"
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "runtime/consumeraddress.h"
#include "runtime/runtimedir.h"
#include "services/events/eventtime.h"
#include "services/events/events.h"
#include "services/events/subscriptions.h"
#include "soapxml/envelopes.h"
#include "soapxml/namespaces.h"
#include "soapxml/writer.h"

namespace events {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kSubscribeStandard[] =
    LONG_BODY_START
    "<wsnt:SubscribeResponse><wsnt:SubscriptionReference><wsa5:Address>%s</wsa5:Address>"
    "<wsa5:ReferenceParameters><dom0:SubscriptionId xmlns:dom0=\"%s\">%d</dom0:SubscriptionId>"
    "</wsa5:ReferenceParameters></wsnt:SubscriptionReference><wsnt:CurrentTime>%s</wsnt:CurrentTime>"
    "<wsnt:TerminationTime>%s</wsnt:TerminationTime></wsnt:SubscribeResponse>" LONG_END CRLF;

}  // namespace

Outcome Subscribe(Request& r) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  const std::int64_t now = devicetime();
  std::int64_t expires = now + kDefaultTerminationS;
  if (cgi::readvalue(r, "InitialTerminationTime") > 0 && !parsetime(r.valuebuf, now, &expires))
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kTerminationTimeReason, cgi::kTerminationTimeDetail);
  if (expires <= now)
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kTerminationTimeReason, cgi::kTerminationTimeDetail);
  if (expires > now + kMaxTerminationS) expires = now + kMaxTerminationS;

  // The consumer address (scratch) and the topic filter (fragment).
  runtime::ConsumerAddress consumer;
  r.scratch[0] = 0;
  if (soapxml::getxmlvalue(r.text, "/ConsumerReference/", "Address", r.scratch, runtime::kConsumerSize) <= 0 ||
      !runtime::parseconsumer(r.scratch, &consumer))
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kConsumerReason, cgi::kConsumerDetail);
  r.fragment[0] = 0;
  int filter = soapxml::getxmlvalue(r.text, nullptr, "TopicExpression", r.fragment, runtime::kFilterSize);
  if (filter == soapxml::kXmlTooLong) return cgi::failinvalidtext(r);

  runtime::EventStore store;
  if (store.open(runtime::runtimedir()) != runtime::StoreOpen::ok) return cgi::faileventstore(r);
  runtime::Subscription* sub = runtime::addsubscription(store.store(), runtime::SubscriptionKind::push, expires, now);
  if (sub == nullptr)
    return cgi::fault2(r, cgi::subcode::kAction, cgi::kNoSubscriptionRoomReason, cgi::kNoSubscriptionRoomDetail);
  soapxml::copyfield(sub->consumer, r.scratch);
  if (filter > 0) soapxml::copyfield(sub->filter, r.fragment);
  // Only what happens from now on is pushed, the property states first.
  const std::uint32_t id = sub->id;
  store.close();

  char current[32], termination[32];
  timetext(now, current, sizeof current);
  timetext(expires, termination, sizeof termination);
  subscriptionaddress(id, r.scratch, sizeof r.scratch);
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kSubscribeStandard, r.scratch,
                          NS_DEVICE_EVENTS, static_cast<int>(id), current, termination);
  return Outcome::respond;
}

}  // namespace events
