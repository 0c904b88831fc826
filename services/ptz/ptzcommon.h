// What the PTZ handlers share: the envelope, request-value readers, the
// coordinate-space elements and the fault texts.
#pragma once

#include <cstddef>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "cgi/request.h"
#include "records/ptz.h"
#include "services/ptz/generic.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

// Every PTZ response: the device-prefixed envelope around one response
// element, ended by CR LF.
#define PTZ_DOCUMENT(element) ENVELOPE_TDS_TT SOAP_BODY_START element SOAP_END CRLF
// The same in the standard form: the PTZ service's own envelope.
#define PTZ_STANDARD_DOCUMENT(element) ENVELOPE_TPTZ_TT SOAP_BODY_START element SOAP_END CRLF
#define PTZ_STANDARD_START ENVELOPE_TPTZ_TT SOAP_BODY_START
#define PTZ_STANDARD_END SOAP_END CRLF

namespace ptz {

inline constexpr const char kNoSuchNode[] = "No such PTZNode on the NVT.";
inline constexpr const char kNoSuchConfiguration[] = "No such PTZConfiguration on the NVT.";
inline constexpr const char kNoSuchOptions[] = "No such ConfigurationOptions on the NVT.";
inline constexpr const char kReasonNoEntity[] = "Invalid NoEntity";
inline constexpr const char kReasonNoNodeToken[] = "Invalid NoNodeToken";
inline constexpr const char kReasonNoNodeName[] = "Invalid NoNodeName";
inline constexpr const char kReasonNoConfiguration[] = "Invalid NoPTZConfiguration";
inline constexpr const char kReasonNoOptions[] = "Invalid NoConfigurationOptions";

// A listed answer of fewer characters than this holds no entry.
inline constexpr std::size_t kMinListText = 50;

// The fault of a list that has no entry.
inline cgi::Outcome failnoentity(cgi::Request& r) {
  return cgi::fault3(r, cgi::standardfault::kNoEntity, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoEntity,
                     kReasonNoEntity, kNoSuchNode);
}

// The fault of a configuration that is not there (the same texts in the
// specified form).
inline cgi::Outcome failnoconfiguration(cgi::Request& r) {
  return cgi::fault3(r, cgi::standardfault::kNoConfig, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoEntity,
                     kReasonNoEntity, kNoSuchNode);
}

// A present value (non-empty) is copied into the text field, cut to it.
template <std::size_t N>
inline void readtext(cgi::Request& r, const char* name, const char* path, char (&field)[N]) {
  if (cgi::readvalue(r, name, path) > 0) cgi::storetext(r, field);
}

// The integer conversion of a number: decimal digits, and in the standard
// form the xs:float form too ("5E-1" is 0).
inline int toint(const cgi::Request& r) {
  return cgi::standard(r) ? cgi::floattoint(r.valuebuf) : cgi::atoisat(r.valuebuf);
}

// A present value converted as a decimal integer; false when it is missing.
inline bool readint(cgi::Request& r, const char* name, const char* path, int* out) {
  if (cgi::readvalue(r, name, path) <= 0) return false;
  *out = toint(r);
  return true;
}

// Where a vector stands in a request: the paths of its PanTilt and Zoom
// elements, and the elements that hold them in the schema's forms (the
// standard form reads the coordinates also as attributes of PanTilt and Zoom
// there, "<tt:PanTilt x="0.5" y="-1.0" space="..."/>").
struct VectorAt {
  const char* pantilt;    // "/Destination/PanTilt/"
  const char* zoom;       // "/Destination/Zoom/"
  const char* container;  // "/Destination/"
  const char* schema;     // the schema's name of the container, "/Position/", or nullptr
};

// One coordinate or space of a vector into the value buffer: in the standard
// form first the attribute of element in the container or in the schema's
// container, then (both forms) the child element under path.  Returns
// whether it is present.  The attribute comes first because the child
// element's path, missing, falls back on the first attribute of that name
// anywhere in the request.
inline bool readcoordinate(cgi::Request& r, const char* name, const char* path, const VectorAt& at,
                           const char* element) {
  if (cgi::standard(r) && (cgi::readattribute(r, at.container, element, name) > 0 ||
                           (at.schema != nullptr && cgi::readattribute(r, at.schema, element, name) > 0)))
    return true;
  return cgi::readvalue(r, name, path) > 0;
}

// Pan-tilt x, y, space and zoom x, space of a vector, in this order; numbers
// as integers.
inline void readvector(cgi::Request& r, const VectorAt& at, ONVIF_PTZ_VECTOR_S& v) {
  if (readcoordinate(r, "x", at.pantilt, at, "PanTilt")) v.PanTilt.x = toint(r);
  if (readcoordinate(r, "y", at.pantilt, at, "PanTilt")) v.PanTilt.y = toint(r);
  if (readcoordinate(r, "space", at.pantilt, at, "PanTilt")) cgi::storetext(r, v.PanTilt.space);
  if (readcoordinate(r, "x", at.zoom, at, "Zoom")) v.Zoom.x = toint(r);
  if (readcoordinate(r, "space", at.zoom, at, "Zoom")) cgi::storetext(r, v.Zoom.space);
}

// The same in the standard form, the coordinates generic values mapped onto
// the daemon's units of axes.
inline void readgenericvector(cgi::Request& r, const VectorAt& at, ONVIF_PTZ_VECTOR_S& v, const VectorAxes& axes) {
  if (readcoordinate(r, "x", at.pantilt, at, "PanTilt")) v.PanTilt.x = todaemon(decimalmicros(r.valuebuf), axes.x);
  if (readcoordinate(r, "y", at.pantilt, at, "PanTilt")) v.PanTilt.y = todaemon(decimalmicros(r.valuebuf), axes.y);
  if (readcoordinate(r, "space", at.pantilt, at, "PanTilt")) cgi::storetext(r, v.PanTilt.space);
  if (readcoordinate(r, "x", at.zoom, at, "Zoom")) v.Zoom.x = todaemon(decimalmicros(r.valuebuf), axes.zoom);
  if (readcoordinate(r, "space", at.zoom, at, "Zoom")) cgi::storetext(r, v.Zoom.space);
}

// The eight coordinate-space elements of a node or of the options, in the
// request's form.
bool writespaces(soapxml::Writer& w, ONVIF_PTZ_SPACES_S& s, bool standard);

// Lists entries with the list protocol: from selector 0, each continuation
// passed back, until a continuation 0, kMaxListEntries entries, or an entry
// whose fragment no longer fits.  Each entry is formatted by `format` into
// r.work and appended to `out`.
template <typename Rec, typename Call, typename Format>
void listentries(cgi::Request& r, Rec& rec, Call call, Format format, soapxml::Writer& out) {
  int selector = 0;
  for (int count = 0; count < cgi::kMaxListEntries; ++count) {
    int next = call(&rec, selector);
    if (next == 0) return;
    r.work[0] = 0;
    soapxml::Writer fragment(r.work);
    if (!format(fragment, rec) || !out.put(fragment.data())) return;
    selector = next;
  }
}

// The capacity to give the collected fragments so that `tpl` around them
// fits r.response whole (tpl holds one %s).
template <std::size_t N>
constexpr std::size_t fragmentroom(const char (&)[N]) {
  return cgi::kResponseSize - (N - 1 - 2);
}

}  // namespace ptz
