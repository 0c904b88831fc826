#include "configd/recordjson.h"

#include <cstdint>
#include <limits>

namespace configd {

namespace {

using records::FieldInfo;
using records::FieldKind;
using records::RecordInfo;

bool isreserved(const FieldInfo& f) {
  return f.kind == FieldKind::bytes && std::string_view(f.name).substr(0, 8) == "reserved";
}

std::string join(std::string_view prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : std::string(prefix) + "." + std::string(name);
}

bool omitted(const Omit& omit, std::string_view path) {
  for (std::string_view o : omit)
    if (o == path) return true;
  return false;
}

bool validutf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      n = 1, cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      n = 2, cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += n + 1;
  }
  return true;
}

constexpr char kHex[] = "0123456789abcdef";

std::string tohex(const unsigned char* p, std::size_t n) {
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string fromhex(const json& j, std::size_t width, const std::string& where) {
  if (!j.is_string()) throw StateError(where + ": expected a hex string");
  const std::string& s = j.get_ref<const std::string&>();
  if (s.size() % 2 != 0) throw StateError(where + ": hex string of odd length");
  if (s.size() / 2 > width)
    throw StateError(where + ": " + std::to_string(s.size() / 2) + " bytes do not fit its " + std::to_string(width) +
                     "-byte field");
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = hexdigit(s[i]), lo = hexdigit(s[i + 1]);
    if (hi < 0 || lo < 0) throw StateError(where + ": not a hex string");
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

std::int32_t getint32(const unsigned char* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void putint32(unsigned char* p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }

json leaftojson(const FieldInfo& f, const unsigned char* p) {
  switch (f.kind) {
    case FieldKind::text:
      return texttojson(
          std::string_view(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), f.width)));
    case FieldKind::int32:
      return getint32(p);
    case FieldKind::u8:
      return static_cast<unsigned>(*p);
    case FieldKind::bytes: {
      std::size_t n = f.width;
      while (n > 0 && p[n - 1] == 0) --n;
      return tohex(p, n);
    }
    case FieldKind::record:
      break;
  }
  return nullptr;
}

// A member known to be new: appended without the search that operator[]
// makes of an ordered object.
void append(json& o, const char* key, json value) {
  o.get_ref<json::object_t&>().emplace_back(key, std::move(value));
}

json objecttojson(const RecordInfo& info, const unsigned char* image, std::string_view prefix, const Omit& omit) {
  json o = json::object();
  for (std::uint16_t i = 0; i < info.nfields; ++i) {
    const FieldInfo& f = info.fields[i];
    if (isreserved(f)) continue;
    const std::string path = join(prefix, f.name);
    if (omitted(omit, path)) continue;
    const unsigned char* p = image + f.offset;
    if (f.kind != FieldKind::record) {
      append(o, f.name, leaftojson(f, p));
    } else if (f.count == 1) {
      append(o, f.name, objecttojson(*f.record, p, path, omit));
    } else {
      json a = json::array();
      for (std::uint8_t k = 0; k < f.count; ++k)
        a.push_back(objecttojson(*f.record, p + k * f.record->size, path + "[" + std::to_string(k) + "]", omit));
      append(o, f.name, std::move(a));
    }
  }
  return o;
}

void leaffromjson(const FieldInfo& f, const json& j, unsigned char* p, const std::string& where) {
  switch (f.kind) {
    case FieldKind::text: {
      const std::string s = jsontotext(j, f.width, where);
      std::memcpy(p, s.data(), s.size());
      return;
    }
    case FieldKind::int32:
    case FieldKind::u8: {
      if (!j.is_number_integer()) throw StateError(where + ": expected a whole number");
      const bool u8 = f.kind == FieldKind::u8;
      const long long lo = u8 ? 0 : std::numeric_limits<std::int32_t>::min();
      const long long hi = u8 ? 255 : std::numeric_limits<std::int32_t>::max();
      if (j.is_number_unsigned() ? j.get<unsigned long long>() > static_cast<unsigned long long>(hi)
                                 : (j.get<long long>() < lo || j.get<long long>() > hi))
        throw StateError(where + ": number out of range " + std::to_string(lo) + " to " + std::to_string(hi));
      if (u8)
        *p = static_cast<unsigned char>(j.get<long long>());
      else
        putint32(p, static_cast<std::int32_t>(j.get<long long>()));
      return;
    }
    case FieldKind::bytes: {
      const std::string s = fromhex(j, f.width, where);
      std::memcpy(p, s.data(), s.size());
      return;
    }
    case FieldKind::record:
      break;
  }
}

void objectfromjson(const RecordInfo& info, const json& j, unsigned char* image, std::string_view prefix,
                    const std::string& where, const Omit& omit) {
  if (!j.is_object()) throw StateError(where + ": expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const std::string at = where + "." + key;
    const FieldInfo* f = nullptr;
    for (std::uint16_t i = 0; i < info.nfields && f == nullptr; ++i)
      if (key == info.fields[i].name && !isreserved(info.fields[i])) f = &info.fields[i];
    if (f == nullptr) throw StateError(at + ": no such field in " + info.name);
    const std::string path = join(prefix, key);
    if (omitted(omit, path)) continue;
    unsigned char* p = image + f->offset;
    if (f->kind != FieldKind::record) {
      leaffromjson(*f, it.value(), p, at);
    } else if (f->count == 1) {
      objectfromjson(*f->record, it.value(), p, path, at, omit);
    } else {
      if (!it.value().is_array()) throw StateError(at + ": expected an array");
      if (it.value().size() > f->count)
        throw StateError(at + ": more than " + std::to_string(f->count) + " entries");
      for (std::size_t k = 0; k < it.value().size(); ++k)
        objectfromjson(*f->record, it.value()[k], p + k * f->record->size, path + "[" + std::to_string(k) + "]",
                       at + "[" + std::to_string(k) + "]", omit);
    }
  }
}

void copyleaves(const RecordInfo& from, const unsigned char* fromimage, const RecordInfo& to, unsigned char* toimage,
                std::size_t base, const std::string& prefix) {
  for (std::uint16_t i = 0; i < to.nfields; ++i) {
    const FieldInfo& f = to.fields[i];
    if (isreserved(f)) continue;
    const std::string path = join(prefix, f.name);
    if (f.kind == FieldKind::record) {
      for (std::uint8_t k = 0; k < f.count; ++k)
        copyleaves(from, fromimage, *f.record, toimage, base + f.offset + k * f.record->size,
                   f.count == 1 ? path : path + "[" + std::to_string(k) + "]");
      continue;
    }
    std::size_t offset = 0;
    const FieldInfo* g = records::findfield(from, path, &offset);
    if (g == nullptr) continue;
    const unsigned char* src = fromimage + offset;
    unsigned char* dst = toimage + base + f.offset;
    const bool fromnumber = g->kind == FieldKind::int32 || g->kind == FieldKind::u8;
    const bool tonumber = f.kind == FieldKind::int32 || f.kind == FieldKind::u8;
    if (f.kind == FieldKind::text && g->kind == FieldKind::text) {
      std::size_t n = strnlen(reinterpret_cast<const char*>(src), g->width);
      if (n > f.width - 1u) n = f.width - 1u;
      std::memcpy(dst, src, n);
    } else if (tonumber && fromnumber) {
      const std::int32_t v = g->kind == FieldKind::int32 ? getint32(src) : *src;
      if (f.kind == FieldKind::int32)
        putint32(dst, v);
      else
        *dst = static_cast<unsigned char>(v);
    } else if (f.kind == FieldKind::bytes && g->kind == FieldKind::bytes) {
      std::memcpy(dst, src, f.width < g->width ? f.width : g->width);
    }
  }
}

}  // namespace

void canonicalrecord(const RecordInfo& info, const void* from, void* to) {
  const unsigned char* src = static_cast<const unsigned char*>(from);
  unsigned char* dst = static_cast<unsigned char*>(to);
  for (std::uint16_t i = 0; i < info.nfields; ++i) {
    const FieldInfo& f = info.fields[i];
    if (isreserved(f)) continue;
    switch (f.kind) {
      case FieldKind::text:
        std::memcpy(dst + f.offset, src + f.offset, strnlen(reinterpret_cast<const char*>(src + f.offset), f.width));
        break;
      case FieldKind::int32:
      case FieldKind::u8:
      case FieldKind::bytes:
        std::memcpy(dst + f.offset, src + f.offset, f.width);
        break;
      case FieldKind::record:
        for (std::uint8_t k = 0; k < f.count; ++k)
          canonicalrecord(*f.record, src + f.offset + k * f.record->size, dst + f.offset + k * f.record->size);
        break;
    }
  }
}

json texttojson(std::string_view s) {
  if (validutf8(s)) return std::string(s);
  json o = json::object();
  o["hex"] = tohex(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  return o;
}

std::string jsontotext(const json& j, std::size_t width, const std::string& where) {
  std::string s;
  if (j.is_string()) {
    s = j.get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("hex")) {
    s = fromhex(j["hex"], width, where);
  } else {
    throw StateError(where + ": expected a text");
  }
  if (s.find('\0') != std::string::npos) throw StateError(where + ": text holds a zero byte");
  if (s.size() > width)
    throw StateError(where + ": text of " + std::to_string(s.size()) + " bytes does not fit its " +
                     std::to_string(width) + "-byte field");
  return s;
}

json recordtojson(const RecordInfo& info, const void* image, const Omit& omit) {
  return objecttojson(info, static_cast<const unsigned char*>(image), "", omit);
}

void jsontorecord(const RecordInfo& info, const json& j, void* image, const std::string& where, const Omit& omit) {
  objectfromjson(info, j, static_cast<unsigned char*>(image), "", where, omit);
}

void copybyname(const RecordInfo& from, const void* fromimage, const RecordInfo& to, void* toimage) {
  copyleaves(from, static_cast<const unsigned char*>(fromimage), to, static_cast<unsigned char*>(toimage), 0, "");
}

std::string printable(std::string_view s, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (s.size() > limit) out += "...";
  return out;
}

}  // namespace configd
