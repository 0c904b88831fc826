// Records as JSON, by the names of their field lists (records/recordinfo.h).
//
// A record becomes a JSON object with one member per field, in field-list
// order and named as the list names it ("Resolution.Width",
// "Security.TLS1.1"): texts as strings, int32 and u8 fields as numbers, a
// nested record as an object, an array of records as an array, an opaque
// block as a hex string (trailing zero bytes left out).  Reserved bytes are
// not written and not accepted.  A text that is not valid UTF-8 is written as
// {"hex": "..."} so that no byte is lost.
//
// Reading is strict: an unknown member, a value of the wrong type, a number
// out of its field's range or a text longer than its field is an error that
// names the member.  A member that is left out reads as zero, as in a
// cleared record.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/recordinfo.h"

namespace configd {

using json = nlohmann::ordered_json;

// A state file or a value in it that cannot be used.
struct StateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Field paths (dotted, from the top of the record) that the state leaves
// out: values the daemon computes or that only requests carry.  Reading
// ignores them.
using Omit = std::vector<std::string_view>;

json recordtojson(const records::RecordInfo& info, const void* image, const Omit& omit = {});
// Fills image (info.size bytes, cleared by the caller) from j.  where names
// j in error messages.
void jsontorecord(const records::RecordInfo& info, const json& j, void* image, const std::string& where,
                  const Omit& omit = {});

// Fills every field of `to` whose path also names a field of `from` of the
// same kind; texts are cut to the width of their new field.  to is cleared by
// the caller.
void copybyname(const records::RecordInfo& from, const void* fromimage, const records::RecordInfo& to,
                void* toimage);

// One text as the state file holds it: a JSON string when it is valid
// UTF-8, {"hex": "..."} otherwise, and back (at most width bytes, no zero
// byte; throws StateError naming where).
json texttojson(std::string_view s);
std::string jsontotext(const json& j, std::size_t width, const std::string& where);

// Copies the fields of a record image (info.size bytes) into `to`, cleared
// by the caller, as the state file would give them back: reserved bytes
// and bytes after a text's terminating zero stay zero.
void canonicalrecord(const records::RecordInfo& info, const void* from, void* to);

template <typename R>
R canonical(const R& r) {
  R to{};
  canonicalrecord(records::RecordOf<R>::info, &r, &to);
  return to;
}

template <typename R>
json tojson(const R& r, const Omit& omit = {}) {
  return recordtojson(records::RecordOf<R>::info, &r, omit);
}

template <typename R>
R fromjson(const json& j, const std::string& where, const Omit& omit = {}) {
  R r{};
  jsontorecord(records::RecordOf<R>::info, j, &r, where, omit);
  return r;
}

template <typename To, typename From>
To convert(const From& from) {
  To to{};
  copybyname(records::RecordOf<From>::info, &from, records::RecordOf<To>::info, &to);
  return to;
}

// Text fields.  A field of width w read back holds up to w bytes (a field
// filled to its end carries no terminating zero); written, at most w - 1.
template <std::size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <std::size_t N>
void settext(char (&field)[N], std::string_view value) {
  std::memset(field, 0, N);
  std::memcpy(field, value.data(), value.size() < N - 1 ? value.size() : N - 1);
}

// Printable form of client text for the log: control and non-ASCII bytes as
// \xHH, at most limit characters of the text.
std::string printable(std::string_view s, std::size_t limit = 80);

}  // namespace configd
