// The pull point: CreatePullPointSubscription, PullMessages, the event
// service's SetSynchronizationPoint (reached through the namespace routing
// of cgi/routing.cpp), and the subscription manager's Renew and Unsubscribe.
// Every client sees one subscription and one tampering message with fixed
// times.
#include <cstring>

#include "cgi/address.h"
#include "cgi/dispatch.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/events.h"
#include "services/events/events.h"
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

// The subscription manager of the one subscription: its termination time
// stays the fixed one whatever a client asks for.
constexpr const char kRenewStandard[] =
    LONG_BODY_START
    "<wsnt:RenewResponse><wsnt:TerminationTime>%s</wsnt:TerminationTime><wsnt:CurrentTime>%s</wsnt:CurrentTime>"
    "</wsnt:RenewResponse>" LONG_END CRLF;
constexpr const char kUnsubscribeStandard[] = LONG_BODY_START "<wsnt:UnsubscribeResponse/>" LONG_END CRLF;

// The façade's fixed times in the request's form.
const char* currenttime(const Request& r) { return cgi::standard(r) ? kCurrentTimeStandard : kCurrentTime; }
const char* terminationtime(const Request& r) {
  return cgi::standard(r) ? kTerminationTimeStandard : kTerminationTime;
}

}  // namespace

Outcome CreatePullPointSubscription(Request& r) {
  ONVIF_EVENT_SUBSCRIPTION_S rec{};
  KV_CreatePullPointSubscription(&rec);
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
  soapxml::copyfield(r.response, cgi::standard(r) ? kSetSynchronizationPointStandard : kSetSynchronizationPointResponse);
  return Outcome::respond;
}

Outcome Renew(Request& r) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, kRenewStandard, kTerminationTimeStandard,
                          kCurrentTimeStandard);
  return Outcome::respond;
}

// The one subscription outlives every Unsubscribe: the next pull still finds it.
Outcome Unsubscribe(Request& r) {
  if (!cgi::standard(r)) return cgi::fallbackanswer(r);
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, "%-s", kUnsubscribeStandard);
  return Outcome::respond;
}

}  // namespace events
