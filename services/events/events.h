// Handlers of the events service, one per operation (see cgi/operations.cpp).
#pragma once

#include "cgi/request.h"
#include "soapxml/envelopes.h"

namespace events {

// The envelope start of the event documents (30 declarations), written once
// and shared by all of them; each document's template begins after it.
inline constexpr char kEventEnvelope[] = ENVELOPE_EVENT;

cgi::Outcome CreatePullPointSubscription(cgi::Request& r);
cgi::Outcome PullMessages(cgi::Request& r);
cgi::Outcome GetEventProperties(cgi::Request& r);
cgi::Outcome SetSynchronizationPoint(cgi::Request& r);
cgi::Outcome Renew(cgi::Request& r);
cgi::Outcome Unsubscribe(cgi::Request& r);
cgi::Outcome Subscribe(cgi::Request& r);

}  // namespace events
