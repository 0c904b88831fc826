#include "tests/support/recordtext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tests/support/textescape.h"

namespace testsupport {

namespace {

using records::FieldInfo;
using records::FieldKind;
using records::RecordInfo;

struct Leaf {
  std::string path;
  std::size_t offset;
  const FieldInfo* field;
};

void collectleaves(const RecordInfo& rec, std::size_t base, const std::string& prefix,
                   std::vector<Leaf>* out) {
  for (std::uint16_t i = 0; i < rec.nfields; ++i) {
    const FieldInfo& f = rec.fields[i];
    std::string name = prefix + f.name;
    if (f.kind == FieldKind::record && f.record) {
      if (f.count > 1) {
        std::size_t each = f.width / f.count;
        for (unsigned e = 0; e < f.count; ++e)
          collectleaves(*f.record, base + f.offset + e * each, name + "[" + std::to_string(e) + "].", out);
      } else {
        collectleaves(*f.record, base + f.offset, name + ".", out);
      }
    } else {
      out->push_back({name, base + f.offset, &f});
    }
  }
}

std::vector<Leaf> leavesof(const RecordInfo& rec) {
  std::vector<Leaf> leaves;
  collectleaves(rec, 0, "", &leaves);
  return leaves;
}

std::string_view trimleft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::int32_t readint32(std::string_view b) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

bool allzero(std::string_view b) {
  return std::all_of(b.begin(), b.end(), [](char c) { return c == 0; });
}

// A value in the syntax of an assignment's right-hand side.
std::string textvalue(std::string_view text) {
  std::string v = visible(text);
  // Leading blanks are skipped after "=" and trailing ones are refused, so
  // such blanks are written as escapes.
  auto escapeblank = [](char c) { return c == ' ' ? std::string("\\x20") : std::string(1, c); };
  if (!v.empty() && v.front() == ' ') v = escapeblank(' ') + v.substr(1);
  if (!v.empty() && v.back() == ' ') v = v.substr(0, v.size() - 1) + escapeblank(' ');
  return v;
}

std::string hexbytes(std::string_view b) {
  std::string out;
  char buf[4];
  for (char c : b) {
    if (!out.empty()) out += ' ';
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

// How a field's bytes read, for a difference report.
std::string showfield(const FieldInfo& f, std::string_view b) {
  switch (f.kind) {
    case FieldKind::int32:
      if (b.size() == 4) return std::to_string(readint32(b));
      break;
    case FieldKind::u8:
      if (b.size() == 1) return std::to_string(static_cast<unsigned char>(b[0]));
      break;
    case FieldKind::text: {
      std::size_t z = b.find('\0');
      if (z == std::string_view::npos) return "\"" + visible(b) + "\" (no terminating zero)";
      std::string s = "\"" + visible(b.substr(0, z)) + "\"";
      if (!allzero(b.substr(z))) s += " then bytes " + hexbytes(b.substr(z));
      return s;
    }
    default:
      break;
  }
  return "bytes " + hexbytes(b);
}

}  // namespace

bool assignfield(const RecordInfo& rec, std::string_view assignment, std::string* image, std::string* error) {
  std::string_view line = trimleft(assignment);
  std::size_t end = line.find_first_of(" \t=");
  std::string_view path = line.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? std::string_view() : trimleft(line.substr(end));
  if (path.empty()) {
    *error = "no field path";
    return false;
  }
  std::size_t offset = 0;
  const FieldInfo* f = records::findfield(rec, path, &offset);
  if (!f) {
    *error = std::string(rec.name) + " has no field " + std::string(path);
    return false;
  }
  if (f->kind == FieldKind::record) {
    *error = std::string(path) + " is a nested record: assign its fields";
    return false;
  }
  if (offset + f->width > image->size()) {
    *error = std::string(path) + " lies beyond the record";
    return false;
  }
  char* field = image->data() + offset;
  std::string where = std::string(path) + " (" + std::to_string(f->width) + " bytes)";

  if (!rest.empty() && rest.front() == '=') {
    std::string_view value = trimleft(rest.substr(1));
    if (f->kind == FieldKind::text) {
      std::string bytes;
      if (!unescape(value, &bytes, error)) return false;
      if (bytes.size() >= f->width) {
        *error = where + ": text of " + std::to_string(bytes.size()) +
                 " bytes leaves no room for the terminating zero (use fill or bytes)";
        return false;
      }
      std::fill(field, field + f->width, '\0');
      std::copy(bytes.begin(), bytes.end(), field);
      return true;
    }
    long long v = 0;
    if (f->kind == FieldKind::int32) {
      if (!parseinteger(value, INT32_MIN, UINT32_MAX, &v)) {
        *error = where + ": '" + std::string(value) + "' is not a 32-bit number";
        return false;
      }
      auto u = static_cast<std::uint32_t>(v);
      for (int i = 0; i < 4; ++i) field[i] = static_cast<char>((u >> (8 * i)) & 0xff);
      return true;
    }
    if (f->kind == FieldKind::u8) {
      if (!parseinteger(value, -128, 255, &v)) {
        *error = where + ": '" + std::string(value) + "' is not an 8-bit number";
        return false;
      }
      field[0] = static_cast<char>(static_cast<std::uint8_t>(v));
      return true;
    }
    *error = where + ": opaque bytes are set with 'bytes HH ...'";
    return false;
  }

  auto keyword = [&](std::string_view k) {
    if (rest.substr(0, k.size()) != k) return false;
    if (rest.size() > k.size() && rest[k.size()] != ' ' && rest[k.size()] != '\t') return false;
    rest = trimleft(rest.substr(k.size()));
    return true;
  };

  if (keyword("fill")) {
    std::size_t sp = rest.find_first_of(" \t");
    std::string ch;
    if (!unescape(rest.substr(0, sp), &ch, error)) return false;
    if (ch.size() != 1) {
      *error = where + ": fill needs one character, e.g. 'fill x 63' or 'fill \\x00'";
      return false;
    }
    long long n = f->width;
    if (sp != std::string_view::npos) {
      std::string_view count = trimleft(rest.substr(sp));
      if (!parseinteger(count, 0, f->width, &n)) {
        *error = where + ": fill count '" + std::string(count) + "' is not a number from 0 to the width";
        return false;
      }
    }
    std::fill(field, field + f->width, '\0');
    std::fill(field, field + n, ch[0]);
    return true;
  }
  if (keyword("bytes")) {
    std::string bytes;
    if (!parsehex(rest, &bytes, error)) return false;
    if (bytes.size() > f->width) {
      *error = where + ": " + std::to_string(bytes.size()) + " bytes do not fit";
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), field);
    return true;
  }
  *error = "expected 'path = value', 'path fill C [N]' or 'path bytes HH ...' after " + std::string(path);
  return false;
}

std::vector<std::string> describerecord(const RecordInfo& rec, std::string_view image) {
  std::vector<std::string> lines;
  std::vector<bool> covered(image.size(), false);
  for (const Leaf& l : leavesof(rec)) {
    if (l.offset + l.field->width > image.size()) continue;
    std::fill(covered.begin() + static_cast<std::ptrdiff_t>(l.offset),
              covered.begin() + static_cast<std::ptrdiff_t>(l.offset + l.field->width), true);
    std::string_view b = image.substr(l.offset, l.field->width);
    if (allzero(b)) continue;
    const FieldInfo& f = *l.field;
    if (f.kind == FieldKind::int32 && b.size() == 4) {
      lines.push_back(l.path + " = " + std::to_string(readint32(b)));
    } else if (f.kind == FieldKind::u8 && b.size() == 1) {
      lines.push_back(l.path + " = " + std::to_string(static_cast<unsigned char>(b[0])));
    } else {
      std::size_t z = b.find('\0');
      if (f.kind == FieldKind::text && z != std::string_view::npos && allzero(b.substr(z))) {
        lines.push_back(l.path + " = " + textvalue(b.substr(0, z)));
      } else if (f.kind == FieldKind::text && z == std::string_view::npos &&
                 std::all_of(b.begin(), b.end(), [&](char c) { return c == b[0]; })) {
        lines.push_back(l.path + " fill " + textvalue(b.substr(0, 1)));
      } else {
        std::size_t last = b.find_last_not_of('\0');
        lines.push_back(l.path + " bytes " + hexbytes(b.substr(0, last + 1)));
      }
    }
  }
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (covered[i] || image[i] == 0) continue;
    std::size_t j = i;
    while (j < image.size() && !covered[j]) ++j;
    lines.push_back("# bytes at " + std::to_string(i) + " outside every field: " + hexbytes(image.substr(i, j - i)));
    i = j;
  }
  return lines;
}

std::vector<std::string> comparerecords(const RecordInfo& rec, std::string_view expected, std::string_view actual) {
  std::vector<std::string> lines;
  std::vector<bool> covered(expected.size(), false);
  for (const Leaf& l : leavesof(rec)) {
    if (l.offset + l.field->width > expected.size() || l.offset + l.field->width > actual.size()) continue;
    std::fill(covered.begin() + static_cast<std::ptrdiff_t>(l.offset),
              covered.begin() + static_cast<std::ptrdiff_t>(l.offset + l.field->width), true);
    std::string_view e = expected.substr(l.offset, l.field->width);
    std::string_view a = actual.substr(l.offset, l.field->width);
    if (e != a)
      lines.push_back(l.path + " (offset " + std::to_string(l.offset) + "): expected " + showfield(*l.field, e) +
                      ", got " + showfield(*l.field, a));
  }
  std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (covered[i] || expected[i] == actual[i]) continue;
    std::size_t j = i;
    while (j < n && !covered[j]) ++j;
    lines.push_back("bytes at " + std::to_string(i) + " outside every field: expected " +
                    hexbytes(expected.substr(i, j - i)) + ", got " + hexbytes(actual.substr(i, j - i)));
    i = j;
  }
  return lines;
}

}  // namespace testsupport
