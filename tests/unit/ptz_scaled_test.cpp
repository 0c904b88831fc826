// The scaled conversion of RelativeMove: decimal text to the nearest float by
// integer arithmetic, one float multiplication, truncation with saturation.
// The host's strtof (correctly rounded) and its IEEE single multiplication
// are the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "services/ptz/scaled.h"

namespace {

std::uint32_t bitsof(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The reference: strtof, then the float product, then truncation toward zero
// with the int32 limits and NaN as 0.
std::int32_t reference(const char* text, float factor) {
  float product = std::strtof(text, nullptr) * factor;
  if (std::isnan(product)) return 0;
  if (product >= 2147483648.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(product);
}

TEST(PtzScaled, ValuesOfTheMoveRequests) {
  struct Case {
    const char* text;
    float factor;
    std::int32_t expected;
  } cases[] = {
      {"0.5", ptz::kScalePanTilt, 500},
      {"-0.25", ptz::kScalePanTilt, -250},
      {"0.5", ptz::kScaleZoomTranslation, 50},
      {"-0.0015", ptz::kScalePanTilt, -1},  // -1.5 truncated toward zero
      {"1e-3", ptz::kScalePanTilt, 1},
      {"3e6", ptz::kScalePanTilt, INT32_MAX},
      {"-3e6", ptz::kScalePanTilt, INT32_MIN},
      {"1", ptz::kScalePanTilt, 1000},
      {"-1", ptz::kScaleZoomTranslation, -100},
      {"0.0009", ptz::kScalePanTilt, 0},
      {"0.1", ptz::kScalePanTilt, 100},
      {"0.3", ptz::kScalePanTilt, 300},
      {"0.7", ptz::kScaleZoomTranslation, 70},
      {"0.251", ptz::kScalePanTilt, 250},  // 0.251f * 1000 is 250.99998
      {"0.502", ptz::kScalePanTilt, 501},
      {"0.53", ptz::kScaleZoomTranslation, 52},  // 0.53f * 100 is 52.999996
      {"2147483.647", ptz::kScalePanTilt, INT32_MAX},
      {"-2147483.648", ptz::kScalePanTilt, INT32_MIN},
      {"2147483", ptz::kScalePanTilt, 2147483008},  // the product rounds to a float
      {"  +0.5", ptz::kScalePanTilt, 500},
      {"\t-.5", ptz::kScalePanTilt, -500},
      {"5.", ptz::kScalePanTilt, 5000},
      {"0.5abc", ptz::kScalePanTilt, 500},
      {"1e", ptz::kScalePanTilt, 1000},    // an exponent without digits is not read
      {"1e+", ptz::kScalePanTilt, 1000},
      {"25E-2", ptz::kScalePanTilt, 250},
      {"1e39", ptz::kScalePanTilt, INT32_MAX},  // beyond the float range
      {"-1e39", ptz::kScalePanTilt, INT32_MIN},
      {"1e-50", ptz::kScalePanTilt, 0},
      {"0x10", ptz::kScalePanTilt, 0},     // no hexadecimal form
      {"inf", ptz::kScalePanTilt, 0},      // not a number: 0
      {"nan", ptz::kScalePanTilt, 0},
      {"", ptz::kScalePanTilt, 0},
      {"true", ptz::kScalePanTilt, 0},
      {".", ptz::kScalePanTilt, 0},
      {"-", ptz::kScalePanTilt, 0},
      {"-0", ptz::kScalePanTilt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ptz::scaled(c.text, c.factor), c.expected) << '"' << c.text << '"';
}

TEST(PtzScaled, AgreesWithSinglePrecisionArithmetic) {
  const char* table[] = {
      "0.5", "-0.25", "0.001", "-0.0015", "0.0005", "0.9999999", "1.0000001", "-0.999",
      "0.123456789", "3.4028235e38", "3.4028236e38", "3.40282357e38", "1.17549435e-38", "1.4e-45",
      "7.006492321624085e-46", "7.006492321624086e-46", "1.401298464324817e-45", "16777217", "16777219",
      "33554435", "8388608.5", "8388609.5", "0.1e1", "100e-2", "00000.000001234", "123456789012345678901234567890",
      "0.000000000000000000000000000000000000011754942", "1.00000005960464477539062500000000001",
      "1.000000059604644775390625", "1.0000001788139343261718750", "-2147483.5", "2147.4836", "-0.000999",
  };
  const float factors[] = {ptz::kScalePanTilt, ptz::kScaleZoomTranslation};
  for (const char* text : table) {
    EXPECT_EQ(bitsof(ptz::decimaltofloat(text)), bitsof(std::strtof(text, nullptr))) << text;
    for (float factor : factors) EXPECT_EQ(ptz::scaled(text, factor), reference(text, factor)) << text;
  }
}

// Many generated decimals of every shape, each converted to the same float as
// strtof and scaled to the same int32.
TEST(PtzScaled, GeneratedDecimalsAgreeBitForBit) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> ndigits(1, 30), digit(0, 9), point(0, 31), expsize(-50, 45), shape(0, 3);
  char text[128];
  int mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 10; ++i) {
    std::string s;
    if (shape(rng) == 0) s += '-';
    int n = ndigits(rng), dot = point(rng);
    for (int k = 0; k < n; ++k) {
      if (k == dot) s += '.';
      s += static_cast<char>('0' + digit(rng));
    }
    if (shape(rng) != 0) s += "e" + std::to_string(expsize(rng));
    std::snprintf(text, sizeof text, "%s", s.c_str());
    std::uint32_t got = bitsof(ptz::decimaltofloat(text)), want = bitsof(std::strtof(text, nullptr));
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << text << ": " << std::hex << got << " instead of " << want;
    }
    EXPECT_EQ(ptz::scaled(text, ptz::kScalePanTilt), reference(text, ptz::kScalePanTilt)) << text;
  }
}

// Floats printed with 9 significant digits, and the halfway points between
// neighbouring floats (ties go to even), read back exactly.
TEST(PtzScaled, NeighboursAndHalfwayPoints) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFFu);
  char text[128];
  for (int i = 0; i < 20000; ++i) {
    std::uint32_t b = bits(rng);
    float f, g;
    std::memcpy(&f, &b, sizeof f);
    std::uint32_t b2 = b + 1;
    std::memcpy(&g, &b2, sizeof g);
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
    EXPECT_EQ(bitsof(ptz::decimaltofloat(text)), b) << text;
    // The exact midpoint, printed with all its digits (test-side only).
    std::snprintf(text, sizeof text, "%.120g", (static_cast<double>(f) + static_cast<double>(g)) / 2);
    EXPECT_EQ(bitsof(ptz::decimaltofloat(text)), bitsof(std::strtof(text, nullptr))) << text;
  }
}

}  // namespace
