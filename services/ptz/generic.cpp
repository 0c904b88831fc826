#include "services/ptz/generic.h"

#include <cstring>

#include "ipc/kv.h"

namespace ptz {

namespace {

constexpr std::int64_t kMicros = 1000000;
constexpr std::int64_t kLimit = 1000000000000000;  // 10^15 millionths

bool isblank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// a / b rounded to the nearest, halves away from zero; b is not 0.
std::int64_t rounddivide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = (magnitude(a) + magnitude(b) / 2) / magnitude(b);
  return (a < 0) != (b < 0) ? -q : q;
}

std::int64_t genericmin(Generic g) { return g == Generic::symmetric ? -kMicros : 0; }

Axis axis(records::Range range, Generic g) {
  const std::int32_t first = range.Min, last = range.Max;  // packed: read by value
  return {first, last, g};
}

Axis axis(records::MaxMinRange range, Generic g) {
  const std::int32_t first = range.Min, last = range.Max;
  return {first, last, g};
}

// Each a whole tag, so that the formatter escapes the space as the quoted
// attribute value it is.
constexpr const char kPanTilt[] = "<tt:PanTilt x=\"%s\" y=\"%s\"/>";
constexpr const char kPanTiltSpace[] = "<tt:PanTilt x=\"%s\" y=\"%s\" space=\"%s\"/>";
constexpr const char kZoom[] = "<tt:Zoom x=\"%s\"/>";
constexpr const char kZoomSpace[] = "<tt:Zoom x=\"%s\" space=\"%s\"/>";

}  // namespace

std::int64_t decimalmicros(const char* s) {
  while (isblank(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (std::strncmp(s, "INF", 3) == 0) return negative ? -kLimit : kLimit;
  // value * 10^6 = mantissa * 10^exponent; digits beyond 17 are dropped.
  constexpr std::int64_t kMantissaLimit = 100000000000000000;  // 10^17
  std::int64_t mantissa = 0;
  long exponent = 6;
  bool anydigit = false;
  for (; isdigit(*s); ++s) {
    anydigit = true;
    if (mantissa < kMantissaLimit) mantissa = mantissa * 10 + (*s - '0');
    else ++exponent;
  }
  if (*s == '.') {
    for (++s; isdigit(*s); ++s) {
      anydigit = true;
      if (mantissa < kMantissaLimit) {
        mantissa = mantissa * 10 + (*s - '0');
        --exponent;
      }
    }
  }
  if (!anydigit || mantissa == 0) return 0;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    bool eneg = false;
    if (*e == '+' || *e == '-') eneg = *e++ == '-';
    long ev = 0;
    for (; isdigit(*e); ++e)
      if (ev < 100000) ev = ev * 10 + (*e - '0');
    exponent += eneg ? -ev : ev;
  }
  std::int64_t v = mantissa;
  if (exponent >= 0) {
    for (long i = 0; i < exponent; ++i) {
      if (v > kLimit / 10) return negative ? -kLimit : kLimit;
      v *= 10;
    }
    if (v > kLimit) v = kLimit;
  } else if (exponent < -18) {
    v = 0;  // mantissa < 10^18: below half a millionth
  } else {
    std::int64_t p = 1;
    for (long i = 0; i < -exponent; ++i) p *= 10;
    v = rounddivide(v, p);
  }
  return negative ? -v : v;
}

std::int32_t todaemon(std::int64_t micros, const Axis& a) {
  const std::int64_t low = genericmin(a.generic);
  if (micros < low) micros = low;
  if (micros > kMicros) micros = kMicros;
  const std::int64_t span = static_cast<std::int64_t>(a.last) - a.first;
  // first + (micros - low) * span / (kMicros - low), rounded as a whole so
  // that halves go away from zero on either side.
  const std::int64_t generic = kMicros - low;
  return static_cast<std::int32_t>(rounddivide(a.first * generic + (micros - low) * span, generic));
}

std::int64_t fromdaemon(std::int32_t value, const Axis& a) {
  const std::int64_t low = genericmin(a.generic);
  const std::int64_t span = static_cast<std::int64_t>(a.last) - a.first;
  if (span == 0) return low;
  return rounddivide(low * span + (static_cast<std::int64_t>(value) - a.first) * (kMicros - low), span);
}

const char* microstext(std::int64_t micros, char (&buf)[kGenericText]) {
  char* p = buf;
  if (micros < 0) *p++ = '-';
  const std::int64_t m = magnitude(micros);
  std::int64_t whole = m / kMicros, fraction = m % kMicros;
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0 && n < 20);
  while (n > 0) *p++ = digits[--n];
  if (fraction != 0) {
    *p++ = '.';
    for (std::int64_t place = kMicros / 10; place != 0 && fraction != 0; place /= 10) {
      *p++ = static_cast<char>('0' + fraction / place);
      fraction %= place;
    }
  }
  *p = 0;
  return buf;
}

const char* generictext(std::int32_t value, const Axis& a, char (&buf)[kGenericText]) {
  return microstext(fromdaemon(value, a), buf);
}

void nodeaxes(ONVIF_PTZ_NODE_S& node, Axes& axes) {
  const ONVIF_PTZ_SPACES_S& s = node.SupportedPTZSpaces;
  axes.position = {axis(s.AbsolutePanTiltPositionSpace.XRange, Generic::symmetric),
                   axis(s.AbsolutePanTiltPositionSpace.YRange, Generic::symmetric),
                   axis(s.AbsoluteZoomPositionSpace.XRange, Generic::unit)};
  axes.translation = {axis(s.RelativePanTiltTranslationSpace.XRange, Generic::symmetric),
                      axis(s.RelativePanTiltTranslationSpace.YRange, Generic::symmetric),
                      axis(s.RelativeZoomTranslationSpace.XRange, Generic::symmetric)};
  axes.velocity = {axis(s.ContinuousPanTiltVelocitySpace.XRange, Generic::symmetric),
                   axis(s.ContinuousPanTiltVelocitySpace.YRange, Generic::symmetric),
                   axis(s.ContinuousZoomVelocitySpace.XRange, Generic::symmetric)};
  axes.speed = {axis(s.PanTiltSpeedSpace.XRange, Generic::unit), axis(s.PanTiltSpeedSpace.XRange, Generic::unit),
                axis(s.ZoomSpeedSpace.XRange, Generic::unit)};
}

void limitaxes(ONVIF_PTZ_CONFIGURATION_S& c, Axes& axes) {
  axes.position = {axis(c.PanTiltLimits.XRange, Generic::symmetric), axis(c.PanTiltLimits.YRange, Generic::symmetric),
                   axis(c.ZoomLimits.XRange, Generic::unit)};
}

void limitaxes(ONVIF_PROFILE_PTZ_CONFIGURATION_S& c, Axes& axes) {
  axes.position = {axis(c.PanTiltLimits.XRange, Generic::symmetric), axis(c.PanTiltLimits.YRange, Generic::symmetric),
                   axis(c.ZoomLimits.XRange, Generic::unit)};
}

bool findnodeaxes(const char* nodetoken, Axes& axes) {
  ONVIF_PTZ_NODE_S node{};
  ONVIF_PTZ_NODE_S first{};
  bool any = false;
  int selector = 0;
  for (int count = 0; count < cgi::kMaxListEntries; ++count) {
    const int next = KV_GetNodes(&node, selector);
    if (next == 0) break;
    if (std::strncmp(node.token, nodetoken, sizeof node.token) == 0) {
      nodeaxes(node, axes);
      return true;
    }
    if (!any) first = node;
    any = true;
    selector = next;
  }
  if (any) nodeaxes(first, axes);
  return any;
}

void profileaxes(const char* profiletoken, Axes& axes, bool withnode) {
  ONVIF_PROFILES_S profile{};
  profile.index = 3;
  soapxml::copyfield(profile.token, profiletoken);
  if (KV_GetProfile(&profile) == 0 && profile.PTZConfiguration.token[0] != 0) {
    if (withnode) findnodeaxes(profile.PTZConfiguration.NodeToken, axes);
    limitaxes(profile.PTZConfiguration, axes);
    return;
  }
  ONVIF_PTZ_CONFIGURATION_S configuration{};
  if (KV_GetPTZConfiguration(&configuration, 0) != 0) {
    if (withnode) findnodeaxes(configuration.NodeToken, axes);
    limitaxes(configuration, axes);
    return;
  }
  findnodeaxes("", axes);  // positions in the node's absolute spaces
}

bool writegenericvector(soapxml::Writer& w, ONVIF_PTZ_VECTOR_S& v, const VectorAxes& axes) {
  char x[kGenericText], y[kGenericText], zoom[kGenericText];
  const char* pantiltspace = soapxml::fieldstr(v.PanTilt.space);
  const char* zoomspace = soapxml::fieldstr(v.Zoom.space);
  generictext(v.PanTilt.x, axes.x, x);
  generictext(v.PanTilt.y, axes.y, y);
  generictext(v.Zoom.x, axes.zoom, zoom);
  return (*pantiltspace == 0 ? w.printf(kPanTilt, x, y) : w.printf(kPanTiltSpace, x, y, pantiltspace)) &&
         (*zoomspace == 0 ? w.printf(kZoom, zoom) : w.printf(kZoomSpace, zoom, zoomspace));
}

}  // namespace ptz
