// The event store: the subscriptions, a ring of recent messages and the
// last state of every property, shared by the CGI, the FastCGI responder and
// notifyd.  It is one fixed-size file in the runtime directory
// (runtimedir.h), mapped by each process while it holds the file's flock,
// so that concurrent requests see one consistent store and none of them
// allocates.
//
// Bounds (all fixed, the file is always sizeof(Store) bytes):
//   kMaxSubscriptions  8 subscriptions, pull points and push subscriptions
//                      together; a ninth is refused until one ends or expires
//   kRingSize         64 messages; a new message overwrites the oldest, and
//                      a subscriber whose cursor fell behind the ring skips
//                      to the oldest message still held
//   kMaxProperties    16 property states (topic and source); a new one
//                      beyond them replaces the least recently changed
//   each text         63 characters (the daemon record's field width)
//   filter           255 characters of topic expression
//   consumer address 191 characters
//
// A file of another size, magic or version is taken for a fresh store and
// laid out anew (under the lock); so is a missing one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/events.h"

namespace runtime {

inline constexpr const char kEventStoreName[] = "events";

inline constexpr int kMaxSubscriptions = 8;
inline constexpr int kRingSize = 64;
inline constexpr int kMaxProperties = 16;
inline constexpr std::size_t kFilterSize = 256;
inline constexpr std::size_t kConsumerSize = 192;

// One message as the daemon gave it: the topic, its dialect, the time, two
// source items and one data item (the fields of ONVIF_EVENT_MESSAGES_S
// from the topic on).
struct EventItem {
  char Name[64];
  char Value[64];
};
struct EventMessage {
  std::uint64_t seq;       // 1, 2, ... in the order the messages arrived
  std::uint32_t property;  // 1: a property topic (PropertyOperation is written)
  std::uint32_t reserved;
  char Topic[64];
  char TopicDialect[64];
  char UtcTime[64];
  EventItem SourceItem1, SourceItem2, DataItem;
};
static_assert(sizeof(EventMessage) == 16 + 3 * 64 + 3 * 128, "a message is 592 bytes");

enum class SubscriptionKind : std::uint32_t { none = 0, pull = 1, push = 2 };

struct Subscription {
  std::uint32_t id;    // 0: the slot is free
  SubscriptionKind kind;
  std::int64_t expires;     // device clock, seconds since the epoch
  std::uint64_t cursor;     // the first sequence number not yet delivered
  std::uint32_t sync;       // 0: no property states due; k + 1: due from property slot k on
  std::uint32_t failures;   // push: Notify attempts in a row that failed
  std::int64_t quietuntil;  // push: no Notify before this (device clock, seconds)
  char filter[kFilterSize];      // topic expression, empty: every topic
  char consumer[kConsumerSize];  // push: the consumer's http:// address
};
static_assert(sizeof(Subscription) == 40 + kFilterSize + kConsumerSize, "a subscription is 488 bytes");

struct Store {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t size;     // sizeof(Store)
  std::uint32_t nextid;   // the next subscription id
  std::uint64_t nextseq;  // the next message's sequence number (from 1)
  Subscription subscriptions[kMaxSubscriptions];
  EventMessage ring[kRingSize];  // message seq is at ring[seq % kRingSize]
  EventMessage properties[kMaxProperties];  // seq: the ring's message of its last change; 0 free
};
static_assert(sizeof(Store) == 24 + kMaxSubscriptions * sizeof(Subscription) + kRingSize * sizeof(EventMessage) +
                                   kMaxProperties * sizeof(EventMessage),
              "the store has no padding");
static_assert(sizeof(Store) == 51288, "the store file is 51,288 bytes on every architecture");

// Results of EventStore::open.
enum class StoreOpen : int {
  ok = 0,
  nodirectory = -1,  // the runtime directory is unusable (checkruntimedir)
  nofile = -2,       // the file cannot be opened, sized or mapped
  nolock = -3,       // the lock cannot be taken
};

// The store, held: open() takes the file's exclusive lock and maps it;
// close() (or the destructor) unmaps it and lets the lock go.  Hold it for
// short steps only: a long poll opens it for each look and sleeps without it.
class EventStore {
 public:
  EventStore() = default;
  ~EventStore() { close(); }
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // dir: the runtime directory (runtimedir() for the CGI).
  StoreOpen open(const char* dir);
  void close();
  Store& store() { return *store_; }

 private:
  int fd_ = -1;
  Store* store_ = nullptr;
};

// Where new messages come from: the daemon's PullMessages.  Fills rec and
// returns 0 when a message (topic not empty) or no message (topic empty)
// came back, a negative value when the daemon cannot be asked.
using EventSource = int (*)(ONVIF_EVENT_MESSAGES_S* rec);

// Moves what the source has into the ring: asks it until it answers no
// message, at most kRingSize times.  Each message is added, and with it the
// same event under the ONVIF topic names (eventtopics.h); property topics
// also update the property states.  Returns the messages added.
int ingest(Store& s, EventSource source);

// Adds one message (and its ONVIF names) as ingest does.
void addmessage(Store& s, const ONVIF_EVENT_MESSAGES_S& rec);

// The subscription with this id that has not expired at now, or nullptr.
// Expired subscriptions are freed on the way.
Subscription* findsubscription(Store& s, std::uint32_t id, std::int64_t now);

// A new subscription: a free slot (expired ones are freed first), a fresh
// id, its cursor at the next message and its property states due.
// nullptr when all kMaxSubscriptions are in use.
Subscription* addsubscription(Store& s, SubscriptionKind kind, std::int64_t expires, std::int64_t now);

void removesubscription(Subscription& sub);

// Whether topic is one that the topic expression names (empty: every
// topic).  The expression is a ConcreteSet: alternatives split by '|',
// each a topic path, a path ending in "//." for it and everything below it,
// or "*" in place of one path element.  Prefixes are compared as written.
bool topicmatches(const char* expression, const char* topic);

// The next message due to sub, without taking it; nullptr when none is.
// First, while its property states are due, the state of each property
// that matches its filter (*initialized is then true; a state whose change
// is still ahead of the cursor is left to that change), then the ring's
// messages from its cursor on that match it.  The message lives in the
// store (valid while it is held).
const EventMessage* peekmessage(Store& s, Subscription& sub, bool* initialized);
// Takes the message that peekmessage gave last: the next peek looks past it.
void takemessage(Subscription& sub);

// The ring's oldest sequence number still held (nextseq when it is empty).
std::uint64_t oldestseq(const Store& s);

}  // namespace runtime
