// The table of all field lists, and lookups in it.
#include "records/recordinfo.h"

namespace records {

namespace {

#define RECORDS_ENTRY(Rec) &RecordOf<::Rec>::info,
const RecordInfo* const kRecords[] = {ONVIF_RECORDS(RECORDS_ENTRY)};
#undef RECORDS_ENTRY

// Reads "[n]" at the start of s.  Returns the characters used, 0 if s does
// not start with a well-formed index.  Indexes above 255 (no array is that
// long) are returned as 256.
std::size_t parseindex(std::string_view s, std::size_t* index) {
  if (s.size() < 3 || s[0] != '[') return 0;
  std::size_t i = 1;
  std::size_t n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    n = n * 10 + static_cast<std::size_t>(s[i] - '0');
    if (n > 256) n = 256;
    ++i;
  }
  if (i == 1 || i >= s.size() || s[i] != ']') return 0;
  *index = n;
  return i + 1;
}

}  // namespace

const RecordInfo* const* allrecords(std::size_t* count) {
  *count = std::size(kRecords);
  return kRecords;
}

const RecordInfo* findrecord(std::string_view name) {
  for (const RecordInfo* rec : kRecords) {
    if (name == rec->name) return rec;
  }
  return nullptr;
}

// Field names may themselves hold dots ("Resolution.Width",
// "Security.TLS1.1"), so each level matches whole field names against the
// front of the path and descends only into fields of kind record.
const FieldInfo* findfield(const RecordInfo& rec, std::string_view path, std::size_t* offset) {
  const RecordInfo* level = &rec;
  std::size_t base = 0;
  while (level != nullptr) {
    const RecordInfo* next = nullptr;
    for (std::uint16_t i = 0; i < level->nfields && next == nullptr; ++i) {
      const FieldInfo& f = level->fields[i];
      const std::string_view name = f.name;
      if (path.substr(0, name.size()) != name) continue;
      std::string_view rest = path.substr(name.size());
      if (rest.empty()) {
        if (offset != nullptr) *offset = base + f.offset;
        return &f;
      }
      if (f.kind != FieldKind::record || (rest[0] != '[' && rest[0] != '.')) continue;
      std::size_t index = 0;
      if (rest[0] == '[') {
        const std::size_t used = parseindex(rest, &index);
        if (used == 0 || index >= f.count) return nullptr;
        rest.remove_prefix(used);
      } else if (f.count > 1) {
        return nullptr;  // an array of records needs an index
      }
      const std::size_t start = base + f.offset + index * f.record->size;
      if (rest.empty()) {
        if (offset != nullptr) *offset = start;
        return &f;
      }
      if (rest[0] != '.') return nullptr;  // "entries[3]x"
      base = start;
      path = rest.substr(1);
      next = f.record;
    }
    level = next;
  }
  return nullptr;
}

}  // namespace records
