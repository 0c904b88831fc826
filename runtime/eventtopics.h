// What the event store knows of topics: which are properties (their last
// value per source is kept and sent again as Initialized), and which of the
// camera maker's topics are also published under ONVIF's own names.
#pragma once

namespace runtime {

// The camera maker's motion topic; its data item "motion" is 0 or 1.
inline constexpr const char kMakerMotionTopic[] = "tns1:VideoAnalytics/tnsaxis:MotionDetection";
// ONVIF's names of the same event, with their boolean data items.
inline constexpr const char kMotionAlarmTopic[] = "tns1:VideoSource/MotionAlarm";
inline constexpr const char kMotionAlarmData[] = "State";
inline constexpr const char kCellMotionTopic[] = "tns1:RuleEngine/CellMotionDetector/Motion";
inline constexpr const char kCellMotionData[] = "IsMotion";

// Whether topic is a property topic.
bool ispropertytopic(const char* topic);

}  // namespace runtime
