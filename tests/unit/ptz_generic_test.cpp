// The standard form's generic PTZ values: xs:float text to millionths, onto
// a daemon range (rounded to the nearest, clamped) and back as the decimal
// text that reads as the same unit again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "services/ptz/generic.h"

namespace {

using ptz::Axis;
using ptz::Generic;

constexpr Axis kPan{-1000, 1000, Generic::symmetric};
constexpr Axis kZoom{0, 100, Generic::unit};
constexpr Axis kTilt{-10, 90, Generic::symmetric};  // not centred on 0
constexpr Axis kReversed{100, -100, Generic::symmetric};
constexpr Axis kNone{0, 0, Generic::symmetric};

TEST(PtzGeneric, RequestTextOntoTheDaemonRange) {
  struct Case {
    const char* text;
    Axis axis;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"0.5", kPan, 500},       {"-0.5", kPan, -500},    {"0.1", kPan, 100},       {"5E-1", kPan, 500},
      {"-1.0e0", kPan, -1000},  {" +0.0004", kPan, 0},   {"0.0005", kPan, 1},      {"-0.0005", kPan, -1},
      {"1.5", kPan, 1000},      {"-7", kPan, -1000},     {"INF", kPan, 1000},      {"-INF", kPan, -1000},
      {"NaN", kPan, 0},         {"", kPan, 0},           {"x", kPan, 0},           {"1e400", kPan, 1000},
      {"1e-400", kPan, 0},      {"0.25", kZoom, 25},     {"-0.25", kZoom, 0},      {"0.777", kZoom, 78},
      {"1", kZoom, 100},        {"0", kTilt, 40},        {"-1", kTilt, -10},       {"0.5", kTilt, 65},
      {"0.5", kReversed, -50},  {"0.3", kNone, 0},
      {"0.12345678901234567890123", kPan, 123},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ptz::todaemon(ptz::decimalmicros(c.text), c.axis), c.expected) << '"' << c.text << '"';
}

TEST(PtzGeneric, DaemonValuesAsGenericText) {
  struct Case {
    std::int32_t value;
    Axis axis;
    const char* expected;
  };
  const Case cases[] = {
      {500, kPan, "0.5"},   {-500, kPan, "-0.5"}, {1, kPan, "0.001"},   {-1000, kPan, "-1"}, {0, kPan, "0"},
      {25, kZoom, "0.25"},  {100, kZoom, "1"},    {40, kTilt, "0"},     {65, kTilt, "0.5"},  {-10, kTilt, "-1"},
      {3, kTilt, "-0.74"},  {2000, kPan, "2"},    {-50, kReversed, "0.5"}, {7, kNone, "-1"},
      {1, Axis{0, 3, Generic::unit}, "0.333333"},
  };
  for (const Case& c : cases) {
    char buf[ptz::kGenericText];
    EXPECT_EQ(std::string(ptz::generictext(c.value, c.axis, buf)), c.expected) << c.value;
  }
}

// Every unit of a range reads back as itself through its text.
TEST(PtzGeneric, EveryUnitReadsBack) {
  for (const Axis& axis : {kPan, kZoom, kTilt, Axis{-32768, 32767, Generic::symmetric}}) {
    for (std::int32_t v = axis.first; v <= axis.last; v += 1 + (axis.last - axis.first) / 5000) {
      char buf[ptz::kGenericText];
      EXPECT_EQ(ptz::todaemon(ptz::decimalmicros(ptz::generictext(v, axis, buf)), axis), v) << buf;
    }
  }
}

}  // namespace
