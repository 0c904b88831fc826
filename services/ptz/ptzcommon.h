// What the PTZ handlers share: the envelope, request-value readers, the
// coordinate-space elements and the fault texts.
#pragma once

#include <cstddef>

#include "cgi/faults.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "cgi/request.h"
#include "records/ptz.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

// Every PTZ response: the device-prefixed envelope around one response
// element, ended by CR LF.
#define PTZ_DOCUMENT(element) ENVELOPE_TDS_TT SOAP_BODY_START element SOAP_END CRLF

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
  return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoEntity, kReasonNoEntity, kNoSuchNode);
}

// A present value (non-empty) is copied into the text field, cut to it.
template <std::size_t N>
inline void readtext(cgi::Request& r, const char* name, const char* path, char (&field)[N]) {
  if (cgi::readvalue(r, name, path) > 0) cgi::storetext(r, field);
}

// A present value converted as a decimal integer; false when it is missing.
inline bool readint(cgi::Request& r, const char* name, const char* path, int* out) {
  if (cgi::readvalue(r, name, path) <= 0) return false;
  *out = cgi::atoisat(r.valuebuf);
  return true;
}

// Pan-tilt x, y, space and zoom x, space of a vector, read with the two paths
// in this order; numbers as decimal integers.
inline void readvector(cgi::Request& r, const char* pantilt, const char* zoom, ONVIF_PTZ_VECTOR_S& v) {
  int n;
  if (readint(r, "x", pantilt, &n)) v.PanTilt.x = n;
  if (readint(r, "y", pantilt, &n)) v.PanTilt.y = n;
  readtext(r, "space", pantilt, v.PanTilt.space);
  if (readint(r, "x", zoom, &n)) v.Zoom.x = n;
  readtext(r, "space", zoom, v.Zoom.space);
}

// The eight coordinate-space elements of a node or of the options.
bool writespaces(soapxml::Writer& w, ONVIF_PTZ_SPACES_S& s);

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
