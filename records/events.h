// Records of the event service.
//
// Each record is the little-endian memory image of one daemon message body;
// clear it before use (`ONVIF_EVENT_MESSAGES_S m{};`).  A text field of
// width w holds at most w - 1 characters.  Records are packed: read and
// assign int32 members by value, never through a pointer or reference.  The
// comment above each record names the daemon commands that carry it.  More
// in records/layout.h.
#pragma once

#include "records/layout.h"

#pragma pack(push, 1)

// Sent (all zero) by 168 CreatePullPointSubscription; the handler then fills
// it with the fixed answer.
struct ONVIF_EVENT_SUBSCRIPTION_S {
  char Address[64];                  // printed as wsa5:Address
  std::int32_t SubscriptionId;
  char SubscriptionIdNamespace[64];  // bound to the prefix dom0 of SubscriptionId
  char CurrentTime[64];
  char TerminationTime[64];
};
RECORD_SIZE(ONVIF_EVENT_SUBSCRIPTION_S, 260);
RECORD_AT(ONVIF_EVENT_SUBSCRIPTION_S, Address, 0);
RECORD_AT(ONVIF_EVENT_SUBSCRIPTION_S, SubscriptionId, 64);
RECORD_AT(ONVIF_EVENT_SUBSCRIPTION_S, SubscriptionIdNamespace, 68);
RECORD_AT(ONVIF_EVENT_SUBSCRIPTION_S, CurrentTime, 132);
RECORD_AT(ONVIF_EVENT_SUBSCRIPTION_S, TerminationTime, 196);

// The pulled messages, room for one.  Received by 169 PullMessages (no
// request payload).  A source or data item is a name and a value.
struct ONVIF_EVENT_MESSAGES_S {
  char Timeout[64];       // request value, overwritten by the reply
  char MessageLimit[64];  // request value, overwritten by the reply
  char CurrentTime[64];
  char TerminationTime[64];
  char Topic[64];         // content of wsnt:Topic
  char TopicDialect[64];  // its Dialect attribute
  char UtcTime[64];       // attribute of tt:Message
  struct {
    char Name[64];
    char Value[64];
  } SourceItem1, SourceItem2, DataItem;
};
RECORD_SIZE(ONVIF_EVENT_MESSAGES_S, 832);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, Timeout, 0);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, MessageLimit, 64);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, CurrentTime, 128);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, TerminationTime, 192);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, Topic, 256);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, TopicDialect, 320);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, UtcTime, 384);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, SourceItem1.Name, 448);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, SourceItem1.Value, 512);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, SourceItem2.Name, 576);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, SourceItem2.Value, 640);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, DataItem.Name, 704);
RECORD_AT(ONVIF_EVENT_MESSAGES_S, DataItem.Value, 768);

// Received by 171 GetEventProperties (no request payload) and not
// interpreted.
struct ONVIF_EVENT_PROPERTIES_S {
  std::uint8_t Data[4160];
};
RECORD_SIZE(ONVIF_EVENT_PROPERTIES_S, 4160);
RECORD_AT(ONVIF_EVENT_PROPERTIES_S, Data, 0);

#pragma pack(pop)
