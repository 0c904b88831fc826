#include "discoveryd/uuid.h"

#include <cstring>

#include "discoveryd/sha1.h"

namespace discovery {

// fd044766-6766-4ef1-9ac3-541ca55e7068, chosen at random once for this use.
const std::uint8_t kMacNamespace[16] = {0xfd, 0x04, 0x47, 0x66, 0x67, 0x66, 0x4e, 0xf1,
                                        0x9a, 0xc3, 0x54, 0x1c, 0xa5, 0x5e, 0x70, 0x68};

namespace {

void format(const std::uint8_t b[16], char out[kUuidText]) {
  static const char hex[] = "0123456789abcdef";
  int o = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
    out[o++] = hex[b[i] >> 4];
    out[o++] = hex[b[i] & 15];
  }
  out[o] = 0;
}

}  // namespace

void uuidv5(const std::uint8_t ns[16], std::string_view name, char out[kUuidText]) {
  std::uint8_t data[16 + 128] = {};
  if (name.size() > 128) name = name.substr(0, 128);
  std::memcpy(data, ns, 16);
  if (!name.empty()) std::memcpy(data + 16, name.data(), name.size());
  std::uint8_t digest[20];
  sha1(data, 16 + name.size(), digest);
  digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0f) | 0x50);
  digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3f) | 0x80);
  format(digest, out);
}

void uuidv4(Random& random, char out[kUuidText]) {
  std::uint8_t b[16];
  const std::uint64_t a = random.next(), c = random.next();
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(a >> (8 * i));
  for (int i = 0; i < 8; ++i) b[8 + i] = static_cast<std::uint8_t>(c >> (8 * i));
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  format(b, out);
}

}  // namespace discovery
