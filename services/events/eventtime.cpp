#include "services/events/eventtime.h"

#include <time.h>


namespace events {

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysfromcivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// n digits at *p into *v; moves p on.
bool digits(const char*& p, int n, int* v) {
  int x = 0;
  for (int i = 0; i < n; ++i, ++p) {
    if (!isdigit(*p)) return false;
    x = x * 10 + (*p - '0');
  }
  *v = x;
  return true;
}

bool parsedatetime(const char* p, std::int64_t* t) {
  int y, mo, d, h, mi, s;
  if (!digits(p, 4, &y) || *p++ != '-' || !digits(p, 2, &mo) || *p++ != '-' || !digits(p, 2, &d) ||
      *p++ != 'T' || !digits(p, 2, &h) || *p++ != ':' || !digits(p, 2, &mi) || *p++ != ':' || !digits(p, 2, &s))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  if (*p == '.') {
    ++p;
    if (!isdigit(*p)) return false;
    while (isdigit(*p)) ++p;
  }
  std::int64_t offset = 0;
  if (*p == 'Z') {
    ++p;
  } else if (*p == '+' || *p == '-') {
    const int sign = *p++ == '-' ? -1 : 1;
    int oh, om;
    if (!digits(p, 2, &oh) || *p++ != ':' || !digits(p, 2, &om) || oh > 14 || om > 59) return false;
    offset = sign * (oh * 3600 + om * 60);
  }
  if (*p != 0) return false;
  *t = daysfromcivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s -
       offset;
  return true;
}

}  // namespace

std::int64_t devicetime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec);
}

bool formattime(std::int64_t t, char* out, std::size_t cap) {
  std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  std::int64_t rest = t - days * 86400;
  // The civil date of a day number (the inverse of daysfromcivil).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  if (y < 0 || y > 9999 || cap < 21) return false;
  // "YYYY-MM-DDThh:mm:ssZ", each number with its leading zeros.
  const int hour = static_cast<int>(rest / 3600), minute = static_cast<int>(rest / 60 % 60),
            second = static_cast<int>(rest % 60);
  const int parts[] = {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), hour, minute, second};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  const char after[] = {'-', '-', 'T', ':', ':', 'Z'};
  char* p = out;
  for (int i = 0; i < 6; ++i) {
    for (int k = widths[i] - 1, v = parts[i]; k >= 0; --k, v /= 10) p[k] = static_cast<char>('0' + v % 10);
    p += widths[i];
    *p++ = after[i];
  }
  *p = 0;
  return true;
}

bool parseduration(const char* p, std::int64_t* ms) {
  if (*p++ != 'P') return false;
  std::int64_t total = 0;
  bool time = false, any = false;
  while (*p != 0) {
    if (*p == 'T') {
      if (time) return false;
      time = true;
      ++p;
      continue;
    }
    if (!isdigit(*p)) return false;
    std::int64_t v = 0;
    int n = 0;
    while (isdigit(*p)) {
      if (++n > 9) return false;  // beyond any useful length
      v = v * 10 + (*p++ - '0');
    }
    std::int64_t fraction = 0;  // milliseconds, seconds only
    if (*p == '.') {
      ++p;
      int scale = 100;
      if (!isdigit(*p)) return false;
      for (; isdigit(*p); ++p, scale /= 10) fraction += (*p - '0') * scale;
    }
    const char unit = *p++;
    if (fraction != 0 && unit != 'S') return false;
    if (!time && unit == 'D') total += v * 86400000;
    else if (time && unit == 'H') total += v * 3600000;
    else if (time && unit == 'M') total += v * 60000;
    else if (time && unit == 'S') total += v * 1000 + fraction;
    else return false;  // years, months, weeks, or a unit out of place
    any = true;
  }
  if (!any) return false;
  *ms = total;
  return true;
}

bool parsetime(const char* text, std::int64_t now, std::int64_t* t) {
  std::int64_t ms = 0;
  if (text[0] == 'P') {
    if (!parseduration(text, &ms)) return false;
    *t = now + ms / 1000;
    return true;
  }
  return parsedatetime(text, t);
}

}  // namespace events
