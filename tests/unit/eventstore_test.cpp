// The event store (runtime/eventstore.h) in one process: its bounds, the
// cursors, the property states and the topic filter; and the texts the
// event handlers read (termination times, consumer addresses).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/consumeraddress.h"
#include "runtime/eventstore.h"
#include "services/events/eventtime.h"

namespace {

using runtime::EventStore;
using runtime::Store;
using runtime::StoreOpen;

struct Scratch {
  std::string dir;
  Scratch() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/eventstore.XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    dir = mkdtemp(path.data());
    chmod(dir.c_str(), 0700);
  }
  ~Scratch() {
    unlink((dir + "/events").c_str());
    rmdir(dir.c_str());
  }
};

ONVIF_EVENT_MESSAGES_S message(const char* topic, const char* source, const char* data) {
  ONVIF_EVENT_MESSAGES_S m{};
  std::strcpy(m.Topic, topic);
  std::strcpy(m.SourceItem1.Name, "Source");
  std::strcpy(m.SourceItem1.Value, source);
  std::strcpy(m.DataItem.Name, "State");
  std::strcpy(m.DataItem.Value, data);
  return m;
}

// What peek and take give a subscription, as "topic=value" (Initialized
// states marked with a leading '*').
std::vector<std::string> drain(Store& s, runtime::Subscription& sub, int limit = 1000) {
  std::vector<std::string> out;
  bool initialized = false;
  for (const runtime::EventMessage* m; static_cast<int>(out.size()) < limit &&
                                       (m = runtime::peekmessage(s, sub, &initialized)) != nullptr;) {
    out.push_back(std::string(initialized ? "*" : "") + m->Topic + "=" + m->DataItem.Value);
    runtime::takemessage(sub);
  }
  return out;
}

TEST(EventStore, OpensFreshAndRefusesAnUnsafeDirectory) {
  Scratch scratch;
  {
    EventStore store;
    ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
    EXPECT_EQ(store.store().nextseq, 1u);
    store.store().nextseq = 7;
  }
  struct stat st {};
  ASSERT_EQ(stat((scratch.dir + "/events").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(sizeof(Store)));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    EventStore store;  // what was written is there for the next process
    ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
    EXPECT_EQ(store.store().nextseq, 7u);
  }
  // A file of another size is laid out afresh.
  ASSERT_EQ(truncate((scratch.dir + "/events").c_str(), 100), 0);
  {
    EventStore store;
    ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
    EXPECT_EQ(store.store().nextseq, 1u);
  }
  chmod(scratch.dir.c_str(), 0777);
  EventStore store;
  EXPECT_EQ(store.open(scratch.dir.c_str()), StoreOpen::nodirectory);
  chmod(scratch.dir.c_str(), 0700);
}

TEST(EventStore, SubscriptionsAreBoundedAndExpire) {
  Scratch scratch;
  EventStore store;
  ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
  Store& s = store.store();
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < runtime::kMaxSubscriptions; ++i) {
    runtime::Subscription* sub = runtime::addsubscription(s, runtime::SubscriptionKind::pull, 100 + i, 50);
    ASSERT_NE(sub, nullptr);
    ids.push_back(sub->id);
  }
  EXPECT_EQ(runtime::addsubscription(s, runtime::SubscriptionKind::pull, 200, 50), nullptr) << "a ninth";
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(runtime::findsubscription(s, ids[3], 102), nullptr);
  EXPECT_EQ(runtime::findsubscription(s, ids[3], 103), nullptr) << "expired at its termination time";
  EXPECT_EQ(runtime::findsubscription(s, 0, 50), nullptr);
  // The expired ones made room.
  runtime::Subscription* again = runtime::addsubscription(s, runtime::SubscriptionKind::push, 300, 103);
  ASSERT_NE(again, nullptr);
  EXPECT_GT(again->id, ids.back());
}

TEST(EventStore, TheRingDropsTheOldestAndCursorsSkipToIt) {
  Scratch scratch;
  EventStore store;
  ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
  Store& s = store.store();
  runtime::Subscription* early = runtime::addsubscription(s, runtime::SubscriptionKind::pull, 1000, 0);
  ASSERT_NE(early, nullptr);
  for (int i = 1; i <= runtime::kRingSize + 6; ++i)
    runtime::addmessage(s, message("tns1:Test/Counter", "a", std::to_string(i).c_str()));
  runtime::Subscription* late = runtime::addsubscription(s, runtime::SubscriptionKind::pull, 1000, 0);
  std::vector<std::string> seen = drain(s, *early);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(runtime::kRingSize));
  EXPECT_EQ(seen.front(), "tns1:Test/Counter=7") << "the six oldest were dropped";
  EXPECT_EQ(seen.back(), "tns1:Test/Counter=70");
  EXPECT_TRUE(drain(s, *early).empty()) << "each message once";
  EXPECT_TRUE(drain(s, *late).empty()) << "a subscription sees what comes after it starts";
  runtime::addmessage(s, message("tns1:Test/Counter", "a", "71"));
  EXPECT_EQ(drain(s, *late), std::vector<std::string>{"tns1:Test/Counter=71"});
}

TEST(EventStore, PropertyStatesAreSentAgainAsInitialized) {
  Scratch scratch;
  EventStore store;
  ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
  Store& s = store.store();
  runtime::addmessage(s, message("tns1:VideoSource/MotionAlarm", "VideoSource_1", "true"));
  runtime::addmessage(s, message("tns1:VideoSource/MotionAlarm", "VideoSource_2", "true"));
  runtime::addmessage(s, message("tns1:VideoSource/MotionAlarm", "VideoSource_1", "false"));
  runtime::addmessage(s, message("tns1:Test/NotAProperty", "x", "1"));
  runtime::Subscription* sub = runtime::addsubscription(s, runtime::SubscriptionKind::pull, 1000, 0);
  // At the start: the last state of each source, once.
  EXPECT_EQ(drain(s, *sub), (std::vector<std::string>{"*tns1:VideoSource/MotionAlarm=false",
                                                      "*tns1:VideoSource/MotionAlarm=true"}));
  runtime::addmessage(s, message("tns1:VideoSource/MotionAlarm", "VideoSource_2", "false"));
  sub->sync = 1;  // SetSynchronizationPoint, with a change still to be pulled
  EXPECT_EQ(drain(s, *sub), (std::vector<std::string>{"*tns1:VideoSource/MotionAlarm=false",
                                                      "tns1:VideoSource/MotionAlarm=false"}));
  // A limit leaves the rest of the states due.
  sub->sync = 1;
  EXPECT_EQ(drain(s, *sub, 1).size(), 1u);
  EXPECT_EQ(drain(s, *sub).size(), 1u);
}

TEST(EventStore, TheMakersMotionTopicIsAlsoPublishedUnderOnvifNames) {
  Scratch scratch;
  EventStore store;
  ASSERT_EQ(store.open(scratch.dir.c_str()), StoreOpen::ok);
  Store& s = store.store();
  runtime::Subscription* sub = runtime::addsubscription(s, runtime::SubscriptionKind::pull, 1000, 0);
  ONVIF_EVENT_MESSAGES_S m{};
  std::strcpy(m.Topic, "tns1:VideoAnalytics/tnsaxis:MotionDetection");
  std::strcpy(m.DataItem.Name, "motion");
  std::strcpy(m.DataItem.Value, "1");
  runtime::addmessage(s, m);
  EXPECT_EQ(drain(s, *sub), (std::vector<std::string>{"tns1:VideoAnalytics/tnsaxis:MotionDetection=1",
                                                      "tns1:VideoSource/MotionAlarm=true",
                                                      "tns1:RuleEngine/CellMotionDetector/Motion=true"}));
}

TEST(EventStore, TopicExpressions) {
  struct Case {
    const char* expression;
    const char* topic;
    bool matches;
  } cases[] = {
      {"", "tns1:VideoSource/MotionAlarm", true},
      {"tns1:VideoSource/MotionAlarm", "tns1:VideoSource/MotionAlarm", true},
      {"tns1:VideoSource/MotionAlarm", "tns1:VideoSource/MotionAlarmX", false},
      {"tns1:VideoSource/MotionAlarm", "tns1:VideoSource", false},
      {"tns1:VideoSource", "tns1:VideoSource/MotionAlarm", false},
      {"tns1:VideoSource//.", "tns1:VideoSource/MotionAlarm", true},
      {"tns1:VideoSource//.", "tns1:VideoSource", true},
      {"tns1:VideoSource//.", "tns1:VideoSourceX/A", false},
      {"tns1:RuleEngine/*/Motion", "tns1:RuleEngine/CellMotionDetector/Motion", true},
      {"tns1:RuleEngine/*/Motion", "tns1:RuleEngine/CellMotionDetector/Other", false},
      {"tns1:Device//.|tns1:VideoSource/MotionAlarm", "tns1:VideoSource/MotionAlarm", true},
      {" tns1:Device//. | tns1:RuleEngine//. ", "tns1:RuleEngine/CellMotionDetector/Motion", true},
      {"tns1:Device//.|tns1:RuleEngine//.", "tns1:VideoSource/MotionAlarm", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(runtime::topicmatches(c.expression, c.topic), c.matches) << c.expression << " / " << c.topic;
}

TEST(EventTexts, TerminationTimesAndDurations) {
  std::int64_t t = 0;
  const std::int64_t now = 1700000000;
  struct Case {
    const char* text;
    bool ok;
    std::int64_t expected;
  } cases[] = {
      {"PT60S", true, now + 60},        {"PT1M", true, now + 60},       {"PT1H2M3.5S", true, now + 3723},
      {"P1DT1S", true, now + 86401},    {"PT0S", true, now},            {"P1Y", false, 0},
      {"PT", false, 0},                 {"60", false, 0},               {"PT1.5M", false, 0},
      {"2023-11-14T22:13:20Z", true, 1700000000}, {"2023-11-14T23:13:20.25+01:00", true, 1700000000},
      {"2023-11-14T22:13:20", true, 1700000000},  {"2023-13-14T22:13:20Z", false, 0},
      {"2023-11-14T22:13:20Zjunk", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(events::parsetime(c.text, now, &t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(t, c.expected) << c.text;
    }
  }
  char out[32];
  ASSERT_TRUE(events::formattime(1700000000, out, sizeof out));
  EXPECT_STREQ(out, "2023-11-14T22:13:20Z");
  ASSERT_TRUE(events::formattime(951782400, out, sizeof out));  // a leap day
  EXPECT_STREQ(out, "2000-02-29T00:00:00Z");
}

TEST(EventTexts, ConsumerAddressesAreIpLiteralsOverHttp) {
  runtime::ConsumerAddress a;
  ASSERT_TRUE(runtime::parseconsumer("http://127.0.0.1:8091/events?id=1", &a));
  EXPECT_STREQ(a.hostport, "127.0.0.1:8091");
  EXPECT_STREQ(a.path, "/events?id=1");
  ASSERT_TRUE(runtime::parseconsumer("http://[::1]/", &a));
  EXPECT_STREQ(a.hostport, "[::1]");
  ASSERT_TRUE(runtime::parseconsumer("http://10.0.0.5", &a));
  EXPECT_STREQ(a.path, "/");
  for (const char* refused : {"https://127.0.0.1/", "http://camera.local/", "http://127.0.0.1:0/",
                              "http://127.0.0.1:65536/", "http://127.0.0.1:80x/", "http:///x", "ftp://1.2.3.4/",
                              "http://1.2.3.4/a b", "http://[::1/"})
    EXPECT_FALSE(runtime::parseconsumer(refused, &a)) << refused;
}

}  // namespace
