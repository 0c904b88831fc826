// The pull point: CreatePullPointSubscription, PullMessages and the event
// service's SetSynchronizationPoint (reached through the namespace routing
// of cgi/routing.cpp).  In the specified form every client sees one
// subscription and one tampering message with fixed times; in the standard
// form they are real subscriptions of the event store
// (runtime/eventstore.h), with the device clock's times.
#include <time.h>

#include <cstring>

#include "cgi/address.h"
#include "cgi/dispatch.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "ipc/transport.h"
#include "records/events.h"
#include "cgi/faults.h"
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

// The hour is written with three digits.
constexpr const char kCurrentTime[] = "2011-02-15T016:20:46Z";
constexpr const char kTerminationTime[] = "2011-03-13T016:20:46Z";
// The same times as xs:dateTime, for the standard form.
constexpr const char kCurrentTimeStandard[] = "2011-02-15T16:20:46Z";
constexpr const char kTerminationTimeStandard[] = "2011-03-13T16:20:46Z";
constexpr const char kTamperingTopic[] = "tns1:VideoSource/tnsaxis:Tampering";
constexpr int kSubscriptionId = 3;

constexpr const char kCreatePullPointSubscriptionResponse[] =
    LONG_BODY_START
    "<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference><wsa5:Address>%s</wsa5:Address>"
    "<wsa5:ReferenceParameters><dom0:SubscriptionId xmlns:dom0=\"%s\">%d</dom0:SubscriptionId>"
    "</wsa5:ReferenceParameters></tev:SubscriptionReference><wsnt:CurrentTime>%s</wsnt:CurrentTime>"
    "<wsnt:TerminationTime>%s</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>" LONG_END CRLF;

constexpr const char kNotificationMessage[] =
    "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"%s\">%s</wsnt:Topic><wsnt:Message>"
    "<tt:Message UtcTime=\"%s\"><tt:Source>"
    "<tt:SimpleItem Name=\"%s\" Value=\"%s\"></tt:SimpleItem>"
    "<tt:SimpleItem Name=\"%s\" Value=\"%s\"></tt:SimpleItem>"
    "</tt:Source><tt:Data><tt:SimpleItem Name=\"%s\" Value=\"%s\"></tt:SimpleItem></tt:Data>"
    "</tt:Message></wsnt:Message></wsnt:NotificationMessage>";

constexpr const char kPullMessagesResponse[] =
    LONG_BODY_START
    "<tev:PullMessagesResponse><tev:CurrentTime>%s</tev:CurrentTime><tev:TerminationTime>%s</tev:TerminationTime>"
    "%-s</tev:PullMessagesResponse>" LONG_END CRLF;

constexpr const char kSetSynchronizationPointResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:SetSynchronizationPointResponse></tds:SetSynchronizationPointResponse>" SOAP_END CRLF;
constexpr const char kSetSynchronizationPointStandard[] =
    ENVELOPE_TEV SOAP_BODY_START "<tev:SetSynchronizationPointResponse/>" SOAP_END CRLF;

// The standard form's answers.
constexpr const char kCreatePullPointSubscriptionStandard[] =
    LONG_BODY_START
    "<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference><wsa5:Address>%s</wsa5:Address>"
    "<wsa5:ReferenceParameters><dom0:SubscriptionId xmlns:dom0=\"%s\">%d</dom0:SubscriptionId>"
    "</wsa5:ReferenceParameters></tev:SubscriptionReference><wsnt:CurrentTime>%s</wsnt:CurrentTime>"
    "<wsnt:TerminationTime>%s</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>" LONG_END CRLF;
constexpr const char kPullMessagesStandard[] =
    LONG_BODY_START
    "<tev:PullMessagesResponse><tev:CurrentTime>%s</tev:CurrentTime><tev:TerminationTime>%s</tev:TerminationTime>"
    "%-s</tev:PullMessagesResponse>" LONG_END CRLF;

// The façade's fixed times in the request's form.
const char* currenttime(const Request& r) { return cgi::standard(r) ? kCurrentTimeStandard : kCurrentTime; }
const char* terminationtime(const Request& r) {
  return cgi::standard(r) ? kTerminationTimeStandard : kTerminationTime;
}

// The store of the runtime directory, or the fault when it cannot be
// opened.
bool openstore(runtime::EventStore& store) { return store.open(runtime::runtimedir()) == runtime::StoreOpen::ok; }

void sleepms(std::int64_t ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

Outcome createstandard(Request& r) {
  const std::int64_t now = devicetime();
  std::int64_t expires = now + kDefaultTerminationS;
  if (cgi::readvalue(r, "InitialTerminationTime") > 0 && !parsetime(r.valuebuf, now, &expires))
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kTerminationTimeReason, cgi::kTerminationTimeDetail);
  if (expires <= now)
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kTerminationTimeReason, cgi::kTerminationTimeDetail);
  if (expires > now + kMaxTerminationS) expires = now + kMaxTerminationS;
  // The topic filter, kept for every pull (never printed).
  r.fragment[0] = 0;
  int filter = soapxml::getxmlvalue(r.text, nullptr, "TopicExpression", r.fragment, runtime::kFilterSize);
  if (filter == soapxml::kXmlTooLong) return cgi::failinvalidtext(r);

  runtime::EventStore store;
  if (!openstore(store)) return cgi::faileventstore(r);
  runtime::Subscription* sub = runtime::addsubscription(store.store(), runtime::SubscriptionKind::pull, expires, now);
  if (sub == nullptr)
    return cgi::fault2(r, cgi::subcode::kAction, cgi::kNoSubscriptionRoomReason, cgi::kNoSubscriptionRoomDetail);
  if (filter > 0) soapxml::copyfield(sub->filter, r.fragment);
  const std::uint32_t id = sub->id;
  store.close();

  char current[32], termination[32];
  timetext(now, current, sizeof current);
  timetext(expires, termination, sizeof termination);
  subscriptionaddress(id, r.scratch, sizeof r.scratch);
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kCreatePullPointSubscriptionStandard,
                          r.scratch, NS_DEVICE_EVENTS, static_cast<int>(id), current, termination);
  return Outcome::respond;
}

// Looks for messages (the daemon's first) until there is one or the
// timeout has passed; the store is held only while it is looked at.
Outcome pullstandard(Request& r, const ONVIF_EVENT_MESSAGES_S& request) {
  const std::uint32_t id = requestsubscription(r);
  std::int64_t timeoutms = 0;
  if (request.Timeout[0] != 0 && !parseduration(request.Timeout, &timeoutms)) timeoutms = 0;
  if (timeoutms > kMaxPullTimeoutMs) timeoutms = kMaxPullTimeoutMs;
  int limit = cgi::atoisat(request.MessageLimit);
  if (limit < 1) limit = 1;
  if (limit > kMaxMessageLimit) limit = kMaxMessageLimit;
  const std::int64_t deadline = ipc::monotonicms() + timeoutms;

  for (;;) {
    runtime::EventStore store;
    if (!openstore(store)) return cgi::faileventstore(r);
    runtime::Store& s = store.store();
    ingestdaemon(s);
    const std::int64_t now = devicetime();
    runtime::Subscription* sub = runtime::findsubscription(s, id, now);
    if (sub == nullptr)
      return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kUnknownSubscriptionReason,
                         cgi::kUnknownSubscriptionDetail);
    r.work[0] = 0;
    soapxml::Writer messages(r.work);
    int n = 0;
    bool initialized = false;
    for (const runtime::EventMessage* m; n < limit && (m = runtime::peekmessage(s, *sub, &initialized)) != nullptr;
         ++n) {
      if (!writemessage(messages, r.fragment, sizeof r.fragment, *m, initialized, now)) break;
      runtime::takemessage(*sub);
    }
    const std::int64_t left = deadline - ipc::monotonicms();
    if (n > 0 || left <= 0 || ipc::exchangefailed()) {
      char current[32], termination[32];
      timetext(now, current, sizeof current);
      timetext(sub->expires, termination, sizeof termination);
      store.close();
      soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kPullMessagesStandard, current,
                              termination, r.work);
      return Outcome::respond;
    }
    store.close();
    sleepms(left < kPollMs ? left : kPollMs);
  }
}

Outcome synchronizestandard(Request& r) {
  runtime::EventStore store;
  if (!openstore(store)) return cgi::faileventstore(r);
  runtime::Subscription* sub = runtime::findsubscription(store.store(), requestsubscription(r), devicetime());
  if (sub == nullptr)
    return cgi::fault2(r, cgi::subcode::kInvalidArgVal, cgi::kUnknownSubscriptionReason,
                       cgi::kUnknownSubscriptionDetail);
  sub->sync = 1;
  store.close();
  soapxml::copyfield(r.response, kSetSynchronizationPointStandard);
  return Outcome::respond;
}

}  // namespace

Outcome CreatePullPointSubscription(Request& r) {
  ONVIF_EVENT_SUBSCRIPTION_S rec{};
  KV_CreatePullPointSubscription(&rec);
  if (cgi::standard(r)) return createstandard(r);
  // The address the request arrived on, so that clients pull from this
  // device and not from some fixed other host.
  cgi::requestaddress(cgi::requestorigin(), cgi::kServicePath, rec.Address, sizeof rec.Address);
  rec.SubscriptionId = kSubscriptionId;
  soapxml::copyfield(rec.SubscriptionIdNamespace, NS_DEVICE_EVENTS);
  soapxml::copyfield(rec.CurrentTime, currenttime(r));
  soapxml::copyfield(rec.TerminationTime, terminationtime(r));
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kCreatePullPointSubscriptionResponse,
                          soapxml::fieldstr(rec.Address), soapxml::fieldstr(rec.SubscriptionIdNamespace),
                          int{rec.SubscriptionId}, soapxml::fieldstr(rec.CurrentTime),
                          soapxml::fieldstr(rec.TerminationTime));
  return Outcome::respond;
}

Outcome PullMessages(Request& r) {
  ONVIF_EVENT_MESSAGES_S rec{};
  // Kept in the record only: the daemon request has no payload and its
  // reply overwrites both.
  if (cgi::readvalue(r, "Timeout") > 0) cgi::storetext(r, rec.Timeout);
  if (cgi::readvalue(r, "MessageLimit") > 0) cgi::storetext(r, rec.MessageLimit);
  if (cgi::standard(r)) return pullstandard(r, rec);
  KV_PullMessages(&rec);
  // One message, whatever the daemon returned and whatever MessageLimit says.
  soapxml::copyfield(rec.CurrentTime, currenttime(r));
  soapxml::copyfield(rec.TerminationTime, terminationtime(r));
  soapxml::copyfield(rec.Topic, kTamperingTopic);
  soapxml::copyfield(rec.TopicDialect, WSN_TOPIC_DIALECT_SIMPLE);
  soapxml::copyfield(rec.UtcTime, currenttime(r));
  soapxml::copyfield(rec.SourceItem1.Name, "app");
  soapxml::copyfield(rec.SourceItem1.Value, "tampering");
  soapxml::copyfield(rec.SourceItem2.Name, "channel");
  soapxml::copyfield(rec.SourceItem2.Value, "0");
  soapxml::copyfield(rec.DataItem.Name, "tampering");
  soapxml::copyfield(rec.DataItem.Value, "0");
  soapxml::formatinto(r.work, sizeof r.work, kNotificationMessage, soapxml::fieldstr(rec.TopicDialect),
                      soapxml::fieldstr(rec.Topic), soapxml::fieldstr(rec.UtcTime),
                      soapxml::fieldstr(rec.SourceItem1.Name), soapxml::fieldstr(rec.SourceItem1.Value),
                      soapxml::fieldstr(rec.SourceItem2.Name), soapxml::fieldstr(rec.SourceItem2.Value),
                      soapxml::fieldstr(rec.DataItem.Name), soapxml::fieldstr(rec.DataItem.Value));
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kPullMessagesResponse,
                          soapxml::fieldstr(rec.CurrentTime), soapxml::fieldstr(rec.TerminationTime), r.work);
  return Outcome::respond;
}

Outcome SetSynchronizationPoint(Request& r) {
  KV_SetSynchronizationPoint();
  if (cgi::standard(r)) return synchronizestandard(r);
  soapxml::copyfield(r.response, kSetSynchronizationPointResponse);
  return Outcome::respond;
}

}  // namespace events
