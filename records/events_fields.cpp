// Field lists of the event service records (records/events.h).
#include "records/recordinfo.h"

namespace records {

RECORD_BEGIN(ONVIF_EVENT_SUBSCRIPTION_S)
  RECORD_MEMBER(Address),
  RECORD_MEMBER(SubscriptionId),
  RECORD_MEMBER(SubscriptionIdNamespace),
  RECORD_MEMBER(CurrentTime),
  RECORD_MEMBER(TerminationTime),
RECORD_END(ONVIF_EVENT_SUBSCRIPTION_S)

RECORD_BEGIN(ONVIF_EVENT_MESSAGES_S)
  RECORD_MEMBER(Timeout),
  RECORD_MEMBER(MessageLimit),
  RECORD_MEMBER(CurrentTime),
  RECORD_MEMBER(TerminationTime),
  RECORD_MEMBER(Topic),
  RECORD_MEMBER(TopicDialect),
  RECORD_MEMBER(UtcTime),
  RECORD_MEMBER(SourceItem1.Name),
  RECORD_MEMBER(SourceItem1.Value),
  RECORD_MEMBER(SourceItem2.Name),
  RECORD_MEMBER(SourceItem2.Value),
  RECORD_MEMBER(DataItem.Name),
  RECORD_MEMBER(DataItem.Value),
RECORD_END(ONVIF_EVENT_MESSAGES_S)

RECORD_BEGIN(ONVIF_EVENT_PROPERTIES_S)
  RECORD_MEMBER(Data),
RECORD_END(ONVIF_EVENT_PROPERTIES_S)

}  // namespace records
