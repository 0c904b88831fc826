// GetEventProperties: one fixed document, the camera's topic set.  The
// standard form lists the same topics with schema-valid descriptions, and
// the ONVIF topics under which the store also publishes the camera maker's
// motion topic (runtime/eventtopics.h).
#include "cgi/form.h"
#include "ipc/kv.h"
#include "records/events.h"
#include "services/events/events.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace events {

namespace {

using cgi::Outcome;
using cgi::Request;

// Item lists of a topic's message description.
#define ITEM(name, type) "<tt:SimpleItem Name=\"" name "\" Type=\"" type "\"></tt:SimpleItem>"
#define SOURCE(items) "<tt:Source>" items "</tt:Source>"
#define KEY(items) "<tt:Key>" items "</tt:Key>"
#define DATA(items) "<tt:Data>" items "</tt:Data>"
#define DESCRIPTION(lists) "<tt:MessageDescription>" lists "</tt:MessageDescription>"
// A topic element and its content.
#define TOPIC(element, content) "<" element " wstop:topic=\"true\">" content "</" element ">"

// The security header is fixed text that nobody checks.
constexpr const char kGetEventPropertiesResponse[] =
    LONG_HEADER_START
    "<wsse:Security SOAP-ENV:mustUnderstand=\"true\"><wsse:UsernameToken>"
    "<wsse:Username> </wsse:Username>"
    "<wsse:Password Type=\"" WSS_PASSWORD_DIGEST "\">Qm4kZs8TnWc2LbY6pHdA0vXeJfo=</wsse:Password>"
    "<wsse:Nonce>Rb7tYw2/Hq5mEz8uNc3PaL1sGd0=</wsse:Nonce>"
    "<wsu:Created>2010-02-28T08:59:00Z</wsu:Created>"
    "</wsse:UsernameToken></wsse:Security>" LONG_HEADER_END LONG_BODY_START
    "<tev:GetEventPropertiesResponse>"
    "<tev:TopicNamespaceLocation>" ONVIF_TOPIC_NAMESPACE_LOCATION "</tev:TopicNamespaceLocation>"
    "<wsnt:FixedTopicSet>false</wsnt:FixedTopicSet>"
    "<wstop:TopicSet>"
    TOPIC("tns1:VideoSource",
          TOPIC("tnsaxis:Tampering",
                DESCRIPTION(SOURCE(ITEM("channel", "xsd:int") ITEM("app", "xsd:string"))
                            DATA(ITEM("tampering", "xsd:int")))))
    TOPIC("tns1:VideoAnalytics",
          TOPIC("tnsaxis:MotionDetection",
                DESCRIPTION(SOURCE(ITEM("window", "xsd:int") ITEM("app", "xsd:string"))
                            DATA(ITEM("motion", "xsd:int")))))
    TOPIC("tns1:Device",
          TOPIC("tnsaxis:IO",
                TOPIC("Change",
                      TOPIC("Port", DESCRIPTION(SOURCE(ITEM("app", "xsd:string"))
                                                DATA(ITEM("port", "xsd:int") ITEM("flank", "xsd:string"))))
                      TOPIC("Button", DESCRIPTION(SOURCE(ITEM("app", "xsd:string"))
                                                  DATA(ITEM("flank", "xsd:string") ITEM("button", "xsd:int")))))
                TOPIC("State",
                      TOPIC("Button", DESCRIPTION(SOURCE(ITEM("app", "xsd:string")) KEY(ITEM("button", "xsd:int"))
                                                  DATA(ITEM("state", "xsd:string"))))
                      TOPIC("Port", DESCRIPTION(SOURCE(ITEM("app", "xsd:string")) KEY(ITEM("port", "xsd:int"))
                                                DATA(ITEM("state", "xsd:string")))))))
    TOPIC("tns1:AudioSource",
          TOPIC("tnsaxis:TriggerLevel",
                DESCRIPTION(SOURCE(ITEM("app", "xsd:string")) DATA(ITEM("triggered", "xsd:int")))))
    "</wstop:TopicSet>"
    "<wsnt:TopicExpressionDialect>" ONVIF_TOPIC_DIALECT_CONCRETESET "</wsnt:TopicExpressionDialect>"
    "<wsnt:TopicExpressionDialect>" WSN_TOPIC_DIALECT_CONCRETE "</wsnt:TopicExpressionDialect>"
    "<tev:MessageContentFilterDialect>" ONVIF_MESSAGE_FILTER_ITEMFILTER "</tev:MessageContentFilterDialect>"
    "<tev:MessageContentSchemaLocation>" ONVIF_SCHEMA_LOCATION "</tev:MessageContentSchemaLocation>"
    "</tev:GetEventPropertiesResponse>" LONG_END CRLF;

// The standard form's descriptions: SimpleItemDescription items, and the
// property flag on the topics whose state the store keeps.
#define SITEM(name, type) "<tt:SimpleItemDescription Name=\"" name "\" Type=\"" type "\"/>"
#define PROPERTY(lists) "<tt:MessageDescription IsProperty=\"true\">" lists "</tt:MessageDescription>"
#define EVENT(lists) "<tt:MessageDescription IsProperty=\"false\">" lists "</tt:MessageDescription>"
#define NODE(element, content) "<" element ">" content "</" element ">"

constexpr const char kGetEventPropertiesStandard[] =
    LONG_BODY_START
    "<tev:GetEventPropertiesResponse>"
    "<tev:TopicNamespaceLocation>" ONVIF_TOPIC_NAMESPACE_LOCATION "</tev:TopicNamespaceLocation>"
    "<wsnt:FixedTopicSet>true</wsnt:FixedTopicSet>"
    "<wstop:TopicSet>"
    NODE("tns1:VideoSource",
         TOPIC("tns1:MotionAlarm",
               PROPERTY(SOURCE(SITEM("VideoSourceConfigurationToken", "tt:ReferenceToken"))
                        DATA(SITEM("State", "xsd:boolean"))))
         TOPIC("tnsaxis:Tampering",
               EVENT(SOURCE(SITEM("channel", "xsd:int") SITEM("app", "xsd:string"))
                     DATA(SITEM("tampering", "xsd:int")))))
    NODE("tns1:RuleEngine",
         NODE("tns1:CellMotionDetector",
              TOPIC("tns1:Motion",
                    PROPERTY(SOURCE(SITEM("VideoSourceConfigurationToken", "tt:ReferenceToken")
                                    SITEM("VideoAnalyticsConfigurationToken", "tt:ReferenceToken")
                                    SITEM("Rule", "xsd:string"))
                             DATA(SITEM("IsMotion", "xsd:boolean"))))))
    NODE("tns1:VideoAnalytics",
         TOPIC("tnsaxis:MotionDetection",
               EVENT(SOURCE(SITEM("window", "xsd:int") SITEM("app", "xsd:string")) DATA(SITEM("motion", "xsd:int")))))
    NODE("tns1:Device",
         NODE("tnsaxis:IO",
              NODE("tnsaxis:Change",
                   TOPIC("tnsaxis:Port", EVENT(SOURCE(SITEM("app", "xsd:string"))
                                               DATA(SITEM("port", "xsd:int") SITEM("flank", "xsd:string"))))
                   TOPIC("tnsaxis:Button", EVENT(SOURCE(SITEM("app", "xsd:string"))
                                                 DATA(SITEM("flank", "xsd:string") SITEM("button", "xsd:int")))))
              NODE("tnsaxis:State",
                   TOPIC("tnsaxis:Button", PROPERTY(SOURCE(SITEM("app", "xsd:string")) KEY(SITEM("button", "xsd:int"))
                                                    DATA(SITEM("state", "xsd:string"))))
                   TOPIC("tnsaxis:Port", PROPERTY(SOURCE(SITEM("app", "xsd:string")) KEY(SITEM("port", "xsd:int"))
                                                  DATA(SITEM("state", "xsd:string")))))))
    NODE("tns1:AudioSource",
         TOPIC("tnsaxis:TriggerLevel",
               EVENT(SOURCE(SITEM("app", "xsd:string")) DATA(SITEM("triggered", "xsd:int")))))
    "</wstop:TopicSet>"
    "<wsnt:TopicExpressionDialect>" ONVIF_TOPIC_DIALECT_CONCRETESET "</wsnt:TopicExpressionDialect>"
    "<wsnt:TopicExpressionDialect>" WSN_TOPIC_DIALECT_CONCRETE "</wsnt:TopicExpressionDialect>"
    "<tev:MessageContentFilterDialect>" ONVIF_MESSAGE_FILTER_ITEMFILTER "</tev:MessageContentFilterDialect>"
    "<tev:MessageContentSchemaLocation>" ONVIF_SCHEMA_LOCATION "</tev:MessageContentSchemaLocation>"
    "</tev:GetEventPropertiesResponse>" LONG_END CRLF;

#undef NODE
#undef EVENT
#undef PROPERTY
#undef SITEM
#undef TOPIC
#undef DESCRIPTION
#undef DATA
#undef KEY
#undef SOURCE
#undef ITEM

static_assert(sizeof kEventEnvelope - 1 + sizeof kGetEventPropertiesResponse <= cgi::kResponseSize,
              "the response storage holds the event properties whole");

}  // namespace

Outcome GetEventProperties(Request& r) {
  ONVIF_EVENT_PROPERTIES_S rec{};
  KV_GetEventProperties(&rec);
  soapxml::formatdocument(r.response, sizeof r.response, kEventEnvelope, "%-s",
                          cgi::standard(r) ? kGetEventPropertiesStandard : kGetEventPropertiesResponse);
  return Outcome::respond;
}

}  // namespace events
