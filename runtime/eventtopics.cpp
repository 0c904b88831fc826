#include "runtime/eventtopics.h"

#include <cstring>

namespace runtime {

namespace {

constexpr const char* kPropertyTopics[] = {
    kMotionAlarmTopic,
    kCellMotionTopic,
    "tns1:Device/tnsaxis:IO/State/Port",
    "tns1:Device/tnsaxis:IO/State/Button",
};

}  // namespace

bool ispropertytopic(const char* topic) {
  for (const char* t : kPropertyTopics)
    if (std::strcmp(t, topic) == 0) return true;
  return false;
}

}  // namespace runtime
