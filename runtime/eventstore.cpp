#include "runtime/eventstore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "runtime/eventtopics.h"
#include "runtime/runtimedir.h"

namespace runtime {

namespace {

constexpr std::uint32_t kMagic = 0x45565453;  // "STVE"
constexpr std::uint32_t kVersion = 1;

template <std::size_t N>
void settext(char (&field)[N], const char* text) {
  std::size_t n = strnlen(text, N - 1);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, N - n);
}

// A text field of the mapped file ends within its width, whatever a
// process that died halfway left in it.
template <std::size_t N>
void terminate(char (&field)[N]) {
  field[N - 1] = 0;
}

void terminate(EventMessage& m) {
  terminate(m.Topic);
  terminate(m.TopicDialect);
  terminate(m.UtcTime);
  for (EventItem* item : {&m.SourceItem1, &m.SourceItem2, &m.DataItem}) {
    terminate(item->Name);
    terminate(item->Value);
  }
}

void layout(Store& s) {
  std::memset(&s, 0, sizeof s);
  s.magic = kMagic;
  s.version = kVersion;
  s.size = sizeof s;
  s.nextid = 1;
  s.nextseq = 1;
}

void frommessage(EventMessage& m, const ONVIF_EVENT_MESSAGES_S& rec) {
  std::memset(&m, 0, sizeof m);
  settext(m.Topic, rec.Topic);
  settext(m.TopicDialect, rec.TopicDialect);
  settext(m.UtcTime, rec.UtcTime);
  settext(m.SourceItem1.Name, rec.SourceItem1.Name);
  settext(m.SourceItem1.Value, rec.SourceItem1.Value);
  settext(m.SourceItem2.Name, rec.SourceItem2.Name);
  settext(m.SourceItem2.Value, rec.SourceItem2.Value);
  settext(m.DataItem.Name, rec.DataItem.Name);
  settext(m.DataItem.Value, rec.DataItem.Value);
}

bool sameitem(const EventItem& a, const EventItem& b) {
  return std::strcmp(a.Name, b.Name) == 0 && std::strcmp(a.Value, b.Value) == 0;
}

// The property state of m's topic and source: the one held, else a free
// slot, else the least recently changed.
EventMessage& propertyslot(Store& s, const EventMessage& m) {
  EventMessage* oldest = &s.properties[0];
  for (EventMessage& p : s.properties) {
    if (p.seq != 0 && std::strcmp(p.Topic, m.Topic) == 0 && sameitem(p.SourceItem1, m.SourceItem1) &&
        sameitem(p.SourceItem2, m.SourceItem2))
      return p;
  }
  for (EventMessage& p : s.properties) {
    if (p.seq == 0) return p;
    if (p.seq < oldest->seq) oldest = &p;
  }
  return *oldest;
}

void append(Store& s, const EventMessage& m) {
  EventMessage& slot = s.ring[s.nextseq % kRingSize];
  slot = m;
  slot.seq = s.nextseq++;
  slot.property = ispropertytopic(m.Topic) ? 1 : 0;
  if (slot.property != 0) {
    EventMessage& p = propertyslot(s, slot);
    p = slot;
  }
}

// One element of a topic path: up to the next '/' or the end.
const char* elementend(const char* p) {
  while (*p != 0 && *p != '/') ++p;
  return p;
}

bool isblank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the one alternative [begin, end) names topic.
bool alternativematches(const char* begin, const char* end, const char* topic) {
  while (begin < end && isblank(*begin)) ++begin;
  while (end > begin && isblank(end[-1])) --end;
  if (begin == end) return false;
  bool subtree = end - begin >= 3 && std::memcmp(end - 3, "//.", 3) == 0;
  if (subtree) end -= 3;
  const char* t = topic;
  const char* e = begin;
  while (e < end) {
    const char* eend = e;
    while (eend < end && *eend != '/') ++eend;
    const char* tend = elementend(t);
    if (tend == t) return false;  // the topic is shorter than the expression
    bool any = eend - e == 1 && *e == '*';
    if (!any && (eend - e != tend - t || std::memcmp(e, t, static_cast<std::size_t>(eend - e)) != 0)) return false;
    t = *tend == '/' ? tend + 1 : tend;
    e = eend < end ? eend + 1 : eend;
    if (eend < end && *tend == 0) return false;  // the expression goes on, the topic does not
  }
  return subtree || *t == 0;
}

}  // namespace

StoreOpen EventStore::open(const char* dir) {
  close();
  if (checkruntimedir(dir) != DirCheck::ok) return StoreOpen::nodirectory;
  char path[kRuntimeDirMax + sizeof kEventStoreName + 2];
  std::size_t d = std::strlen(dir);
  std::memcpy(path, dir, d);
  path[d] = '/';
  std::memcpy(path + d + 1, kEventStoreName, sizeof kEventStoreName);
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return StoreOpen::nofile;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return StoreOpen::nolock;
  }
  struct stat st {};
  bool fresh = false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return StoreOpen::nofile;
  }
  if (st.st_size != static_cast<off_t>(sizeof(Store))) {
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, sizeof(Store)) != 0) {
      ::close(fd);
      return StoreOpen::nofile;
    }
    fresh = true;
  }
  void* map = ::mmap(nullptr, sizeof(Store), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    return StoreOpen::nofile;
  }
  fd_ = fd;
  store_ = static_cast<Store*>(map);
  if (fresh || store_->magic != kMagic || store_->version != kVersion || store_->size != sizeof(Store) ||
      store_->nextseq == 0 || store_->nextid == 0)
    layout(*store_);
  return StoreOpen::ok;
}

void EventStore::close() {
  if (store_ != nullptr) ::munmap(store_, sizeof(Store));
  store_ = nullptr;
  if (fd_ >= 0) ::close(fd_);  // lets the lock go
  fd_ = -1;
}

void addmessage(Store& s, const ONVIF_EVENT_MESSAGES_S& rec) {
  EventMessage m;
  frommessage(m, rec);
  append(s, m);
  if (std::strcmp(m.Topic, kMakerMotionTopic) != 0) return;
  // The same event under ONVIF's names: the source as it came, the data
  // item a boolean.
  const char* value = m.DataItem.Value[0] != 0 && std::strcmp(m.DataItem.Value, "0") != 0 &&
                              std::strcmp(m.DataItem.Value, "false") != 0
                          ? "true"
                          : "false";
  settext(m.DataItem.Value, value);
  settext(m.Topic, kMotionAlarmTopic);
  settext(m.DataItem.Name, kMotionAlarmData);
  append(s, m);
  settext(m.Topic, kCellMotionTopic);
  settext(m.DataItem.Name, kCellMotionData);
  append(s, m);
}

int ingest(Store& s, EventSource source) {
  int added = 0;
  for (int i = 0; i < kRingSize; ++i) {
    ONVIF_EVENT_MESSAGES_S rec{};
    if (source(&rec) < 0) break;
    rec.Topic[sizeof rec.Topic - 1] = 0;
    if (rec.Topic[0] == 0) break;
    addmessage(s, rec);
    ++added;
  }
  return added;
}

std::uint64_t oldestseq(const Store& s) {
  return s.nextseq > static_cast<std::uint64_t>(kRingSize) ? s.nextseq - kRingSize : 1;
}

Subscription* findsubscription(Store& s, std::uint32_t id, std::int64_t now) {
  if (id == 0) return nullptr;
  for (Subscription& sub : s.subscriptions) {
    if (sub.id == 0) continue;
    if (sub.expires <= now) {
      removesubscription(sub);
      continue;
    }
    if (sub.id == id) return &sub;
  }
  return nullptr;
}

Subscription* addsubscription(Store& s, SubscriptionKind kind, std::int64_t expires, std::int64_t now) {
  Subscription* free = nullptr;
  for (Subscription& sub : s.subscriptions) {
    if (sub.id != 0 && sub.expires <= now) removesubscription(sub);
    if (sub.id == 0 && free == nullptr) free = &sub;
  }
  if (free == nullptr) return nullptr;
  std::memset(free, 0, sizeof *free);
  free->id = s.nextid++;
  if (s.nextid == 0) s.nextid = 1;
  free->kind = kind;
  free->expires = expires;
  free->cursor = s.nextseq;
  free->sync = 1;
  return free;
}

void removesubscription(Subscription& sub) { std::memset(&sub, 0, sizeof sub); }

bool topicmatches(const char* expression, const char* topic) {
  if (expression[0] == 0) return true;
  const char* begin = expression;
  for (;;) {
    const char* end = begin;
    while (*end != 0 && *end != '|') ++end;
    if (alternativematches(begin, end, topic)) return true;
    if (*end == 0) return false;
    begin = end + 1;
  }
}

const EventMessage* peekmessage(Store& s, Subscription& sub, bool* initialized) {
  terminate(sub.filter);
  for (; sub.sync != 0 && sub.sync <= static_cast<std::uint32_t>(kMaxProperties); ++sub.sync) {
    EventMessage& p = s.properties[sub.sync - 1];
    if (p.seq == 0 || p.seq >= sub.cursor) continue;
    terminate(p);
    if (!topicmatches(sub.filter, p.Topic)) continue;
    *initialized = true;
    return &p;
  }
  sub.sync = 0;
  *initialized = false;
  const std::uint64_t oldest = oldestseq(s);
  if (sub.cursor < oldest) sub.cursor = oldest;
  if (sub.cursor > s.nextseq) sub.cursor = s.nextseq;
  for (; sub.cursor < s.nextseq; ++sub.cursor) {
    EventMessage& m = s.ring[sub.cursor % kRingSize];
    terminate(m);
    if (topicmatches(sub.filter, m.Topic)) return &m;
  }
  return nullptr;
}

void takemessage(Subscription& sub) {
  if (sub.sync != 0) {
    sub.sync = sub.sync < static_cast<std::uint32_t>(kMaxProperties) ? sub.sync + 1 : 0;
  } else {
    ++sub.cursor;
  }
}

}  // namespace runtime
