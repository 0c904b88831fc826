// What the event service's handlers share in the standard form: the bounds
// of subscriptions and pulls, the subscription a request names, its
// reference address, and one notification message as markup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgi/request.h"
#include "runtime/eventstore.h"
#include "soapxml/writer.h"

namespace events {

// A subscription lives kDefaultTerminationS seconds unless the client asks
// for another time; it is cut to kMaxTerminationS from now.
inline constexpr std::int64_t kDefaultTerminationS = 60;
inline constexpr std::int64_t kMaxTerminationS = 3600;
// PullMessages waits at most kMaxPullTimeoutMs for a message (a longer
// Timeout is cut to it) and looks for one every kPollMs; it answers at most
// kMaxMessageLimit messages however many the client allows (the answer's
// storage holds that many of the longest).
inline constexpr std::int64_t kMaxPullTimeoutMs = 60000;
inline constexpr int kPollMs = 250;
inline constexpr int kMaxMessageLimit = 16;

// The query parameter that carries the subscription id in its address.
inline constexpr const char kSubscriptionQuery[] = "sub=";

// The id of the subscription the request is for: from the address it was
// sent to (QUERY_STRING "sub=N"), else from a SubscriptionId reference
// parameter in the request; 0 when it names none.
std::uint32_t requestsubscription(cgi::Request& r);

// The subscription's address: the device's own address (the one the request
// came to) with the id as its query.  false when it does not fit.
bool subscriptionaddress(std::uint32_t id, char* out, std::size_t cap);

// A time of the device clock as xs:dateTime into out (cap at least 21).
void timetext(std::int64_t t, char* out, std::size_t cap);

// One wsnt:NotificationMessage of m: its topic, time, property operation
// (Initialized when initialized, Changed for other property messages),
// source and data items (items without a name are left out), built in
// scratch first.  false, and nothing written to w, when it does not fit.
bool writemessage(soapxml::Writer& w, char* scratch, std::size_t cap, const runtime::EventMessage& m,
                  bool initialized, std::int64_t now);

// Moves the daemon's new messages into the store.
int ingestdaemon(runtime::Store& s);

}  // namespace events
