// PTZ coordinates in ONVIF's generic spaces, as the standard form's clients
// send and read them (xs:float: pan and tilt -1 to 1, zoom position 0 to 1,
// translations and velocities -1 to 1, speeds 0 to 1), and the daemon's
// integer units.  A generic value maps linearly onto the daemon's range for
// that coordinate, the generic minimum onto the range's first number and the
// generic maximum onto its second, rounded to the nearest unit; values
// outside the generic range are clamped to it.  The daemon's ranges are
// those it reports for the configuration (PanTiltLimits and ZoomLimits: the
// positions) and for its node (translation, velocity and speed spaces).
//
// Integer arithmetic only: the camera has no floating-point unit.  Decimal
// values are held as millionths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgi/request.h"
#include "records/media.h"
#include "records/ptz.h"
#include "soapxml/writer.h"

namespace ptz {

// The generic range of a coordinate.
enum class Generic {
  symmetric,  // -1 to 1: pan and tilt positions, every translation and velocity
  unit,       // 0 to 1: the zoom position, the speeds
};

// One coordinate's range in daemon units.
struct Axis {
  std::int32_t first;  // where the generic minimum lands
  std::int32_t last;   // where the generic maximum lands
  Generic generic;
};

// The three coordinates of a vector (pan, tilt, zoom).
struct VectorAxes {
  Axis x, y, zoom;
};

// What the standard form maps with for one profile or configuration.
struct Axes {
  VectorAxes position;     // the configuration's PanTiltLimits and ZoomLimits
  VectorAxes translation;  // the node's relative translation spaces
  VectorAxes velocity;     // the node's continuous velocity spaces
  VectorAxes speed;        // the node's speed spaces (pan and tilt share one)
};

// A decimal in xs:float form ("0.5", "-5E-1", "1e0", "INF") as millionths,
// rounded to the nearest, held within +-10^15; NaN and a text that does not
// begin with a number give 0.
std::int64_t decimalmicros(const char* text);

// A generic value (millionths) in daemon units of the axis.
std::int32_t todaemon(std::int64_t micros, const Axis& axis);

// A daemon value as a generic value (millionths).  A range whose two ends
// are equal maps everything onto the generic minimum.
std::int64_t fromdaemon(std::int32_t value, const Axis& axis);

// Millionths as the shortest decimal of at most six fraction digits that
// reads back as the same millionths ("-0.25", "1", "0.000001").  buf holds
// kGenericText bytes.
inline constexpr std::size_t kGenericText = 24;
const char* microstext(std::int64_t micros, char (&buf)[kGenericText]);

// A daemon value of the axis as generic decimal text.
const char* generictext(std::int32_t value, const Axis& axis, char (&buf)[kGenericText]);

// The axes of a node's spaces (position axes left as the node's absolute
// spaces) and the position axes of a configuration's limits.
void nodeaxes(ONVIF_PTZ_NODE_S& node, Axes& axes);
void limitaxes(ONVIF_PTZ_CONFIGURATION_S& configuration, Axes& axes);
void limitaxes(ONVIF_PROFILE_PTZ_CONFIGURATION_S& configuration, Axes& axes);

// The node of that token from the daemon's list (the first listed node when
// none has it), its axes into axes.  False when the daemon lists no node.
bool findnodeaxes(const char* nodetoken, Axes& axes);

// The axes of a profile's PTZ configuration (its limits: the positions) and,
// with withnode, of its node: the profile from the daemon, else (a profile
// without one) the first PTZ configuration the daemon lists.
void profileaxes(const char* profiletoken, Axes& axes, bool withnode = true);

// A vector's content in the schema's form with generic coordinates: PanTilt
// and Zoom with the attributes x, y and space (space left out when the
// daemon gives none).
bool writegenericvector(soapxml::Writer& w, ONVIF_PTZ_VECTOR_S& v, const VectorAxes& axes);

}  // namespace ptz
