// The scaled decimal conversion of RelativeMove.
//
// A request value such as "-0.25" is read as a decimal number, rounded to
// the nearest single-precision float, multiplied by a factor in single
// precision and truncated toward zero into an int32 (the daemon's
// thousandths or hundredths).  The camera's processor has no floating-point
// unit, so the text is turned into a float with integer arithmetic only and
// the one multiplication is a float multiplication: the result is the same
// bit for bit on every target.
#pragma once

#include <cstdint>

namespace ptz {

// The nearest float to the decimal number at the start of text: optional
// blanks, an optional sign, digits with an optional fraction, an optional
// exponent.  Reading stops at the first character that does not fit; a text
// that does not begin with a number gives 0.  Ties round to even; values
// beyond the float range give an infinity, values too small a zero, both
// with the sign of the text.
float decimaltofloat(const char* text);

// float to int32 by truncation toward zero; beyond the int32 range the
// nearest limit, NaN 0.
std::int32_t truncatesaturated(float value);

// decimaltofloat(text) * factor in single precision, then truncatesaturated.
std::int32_t scaled(const char* text, float factor);

inline constexpr float kScalePanTilt = 1000.0f;  // every pan-tilt value and the zoom speed
inline constexpr float kScaleZoomTranslation = 100.0f;

}  // namespace ptz
