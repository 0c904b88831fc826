// Handlers of the events service, one per operation (see cgi/operations.cpp).
#pragma once

#include "cgi/request.h"

namespace events {

cgi::Outcome CreatePullPointSubscription(cgi::Request& r);
cgi::Outcome PullMessages(cgi::Request& r);
cgi::Outcome GetEventProperties(cgi::Request& r);
cgi::Outcome SetSynchronizationPoint(cgi::Request& r);
cgi::Outcome Renew(cgi::Request& r);
cgi::Outcome Unsubscribe(cgi::Request& r);

}  // namespace events
