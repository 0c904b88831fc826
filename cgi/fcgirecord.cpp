#include "cgi/fcgirecord.h"

#include <cstring>

namespace fcgi {

namespace {

unsigned be16(const std::uint8_t* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// One length of a name-value pair: 0 when incomplete, else the bytes it
// takes (1 or 4), with the length (below 2^31) in *out.
int pairlength(const unsigned char* data, std::size_t length, std::size_t* out) {
  if (length < 1) return 0;
  if ((data[0] & 0x80) == 0) {
    *out = data[0];
    return 1;
  }
  if (length < 4) return 0;
  *out = static_cast<std::size_t>(data[0] & 0x7F) << 24 | static_cast<std::size_t>(data[1]) << 16 |
         static_cast<std::size_t>(data[2]) << 8 | data[3];
  return 4;
}

}  // namespace

int parserecord(const unsigned char* data, std::size_t length, Record* record) {
  if (length < kHeaderLength) return 0;
  RecordHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.version != kVersion) return -1;
  std::size_t content = be16(h.contentlength);
  std::size_t total = kHeaderLength + content + h.paddinglength;
  if (length < total) return 0;
  record->type = h.type;
  record->requestid = be16(h.requestid);
  record->content = data + kHeaderLength;
  record->contentlength = content;
  return static_cast<int>(total);
}

long parsepair(const unsigned char* data, std::size_t length, Pair* pair) {
  std::size_t namelength = 0, valuelength = 0;
  int a = pairlength(data, length, &namelength);
  if (a == 0) return 0;
  int b = pairlength(data + a, length - static_cast<std::size_t>(a), &valuelength);
  if (b == 0) return 0;
  std::size_t head = static_cast<std::size_t>(a + b);
  if (length - head < namelength || length - head - namelength < valuelength) return 0;
  pair->name = data + head;
  pair->namelength = namelength;
  pair->value = data + head + namelength;
  pair->valuelength = valuelength;
  return static_cast<long>(head + namelength + valuelength);
}

void putheader(unsigned char* out, unsigned type, unsigned requestid, std::size_t contentlength) {
  RecordHeader h{};
  h.version = kVersion;
  h.type = static_cast<std::uint8_t>(type);
  h.requestid[0] = static_cast<std::uint8_t>(requestid >> 8);
  h.requestid[1] = static_cast<std::uint8_t>(requestid);
  h.contentlength[0] = static_cast<std::uint8_t>(contentlength >> 8);
  h.contentlength[1] = static_cast<std::uint8_t>(contentlength);
  std::memcpy(out, &h, sizeof h);
}

}  // namespace fcgi
