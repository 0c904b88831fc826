// Operations of this service whose handlers are not built yet: they answer
// like the operations without a handler (the default fault).
#include "services/events/events.h"

namespace events {

cgi::Outcome CreatePullPointSubscription(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome PullMessages(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetEventProperties(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetSynchronizationPoint(cgi::Request&) { return cgi::Outcome::respond; }

}  // namespace events
