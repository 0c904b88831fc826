// Daemon records written and shown by field name.
//
// Test data names a record ("ONVIF_SCOPES_S") and assigns some of its fields
// by their dotted path ("entries[0].ScopeItem"); every other byte stays
// zero, as in a record that a handler cleared before filling it.  The field
// lists come from records/recordinfo.h.
//
// One assignment per line:
//
//   path = VALUE       text field: the escaped text (textescape.h), at most
//                      width - 1 bytes, zero after it; int32 field: a number
//                      from -2147483648 to 4294967295 (0x... allowed); u8
//                      field: 0 to 255 (or -128 to -1)
//   path fill C N      N copies of the character C (escaped, so \x00 and
//                      \x20 work), zero after them; N may be the field's
//                      whole width, which leaves a text field unterminated
//   path fill C        every byte of the field C: no terminating zero
//   path bytes HH ..   raw bytes at the start of the field, at most its width
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/recordinfo.h"

namespace testsupport {

// Applies one assignment to image, which holds rec.size bytes.
bool assignfield(const records::RecordInfo& rec, std::string_view assignment, std::string* image,
                 std::string* error);

// Assignments that rebuild image from a cleared record, one per field that
// is not all zero, in field-list order.  Bytes that no field covers and that
// are not zero are listed as comments ("# bytes at 544: ...").
std::vector<std::string> describerecord(const records::RecordInfo& rec, std::string_view image);

// One line per field whose bytes differ: "path: expected X, got Y".  Both
// images must hold rec.size bytes.
std::vector<std::string> comparerecords(const records::RecordInfo& rec, std::string_view expected,
                                        std::string_view actual);

}  // namespace testsupport
