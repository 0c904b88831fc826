// The device clock and the xs:dateTime and xs:duration texts of the event
// service, with integer arithmetic only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace events {

// The device clock: seconds since the epoch (UTC).
std::int64_t devicetime();

// "YYYY-MM-DDThh:mm:ssZ" of t into out; false when it does not fit.
bool formattime(std::int64_t t, char* out, std::size_t cap);

// A termination time or timeout as a client writes it: an xs:duration
// ("PT60S", "PT1M", "P1DT2H", fractions of a second cut) relative to now,
// or an xs:dateTime ("2030-01-01T00:00:00Z", a fraction and an offset
// allowed).  The absolute time in seconds into *t; false when the text is
// neither or names years or months (their length varies).
bool parsetime(const char* text, std::int64_t now, std::int64_t* t);

// An xs:duration alone, in milliseconds; false as above.
bool parseduration(const char* text, std::int64_t* ms);

}  // namespace events
