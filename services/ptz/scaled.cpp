#include "services/ptz/scaled.h"

#include <cstring>

namespace ptz {

namespace {

// A non-negative integer of up to kLimbs 32-bit limbs, least significant
// first.  The largest number the conversion builds is below 2^640.
constexpr int kLimbs = 40;

struct Big {
  std::uint32_t limb[kLimbs];
  int used;  // limbs in use; the top one is non-zero (0 for the number 0)
};

void setsmall(Big& b, std::uint32_t v) {
  std::memset(b.limb, 0, sizeof b.limb);
  b.limb[0] = v;
  b.used = v != 0 ? 1 : 0;
}

void trim(Big& b) {
  while (b.used > 0 && b.limb[b.used - 1] == 0) --b.used;
}

// b = b * m + a
void muladd(Big& b, std::uint32_t m, std::uint32_t a) {
  std::uint64_t carry = a;
  for (int i = 0; i < b.used; ++i) {
    std::uint64_t v = static_cast<std::uint64_t>(b.limb[i]) * m + carry;
    b.limb[i] = static_cast<std::uint32_t>(v);
    carry = v >> 32;
  }
  if (carry != 0 && b.used < kLimbs) b.limb[b.used++] = static_cast<std::uint32_t>(carry);
  trim(b);
}

int bitlength(const Big& b) {
  if (b.used == 0) return 0;
  int bits = (b.used - 1) * 32;
  for (std::uint32_t top = b.limb[b.used - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}

// out = b << shift
void shiftleft(const Big& b, int shift, Big& out) {
  std::memset(out.limb, 0, sizeof out.limb);
  int words = shift / 32, bits = shift % 32;
  for (int i = b.used - 1; i >= 0; --i) {
    std::uint64_t v = static_cast<std::uint64_t>(b.limb[i]) << bits;
    if (i + words + 1 < kLimbs) out.limb[i + words + 1] |= static_cast<std::uint32_t>(v >> 32);
    if (i + words < kLimbs) out.limb[i + words] |= static_cast<std::uint32_t>(v);
  }
  out.used = kLimbs;
  trim(out);
}

int compare(const Big& a, const Big& b) {
  if (a.used != b.used) return a.used < b.used ? -1 : 1;
  for (int i = a.used - 1; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

// a -= b, with a >= b
void subtract(Big& a, const Big& b) {
  std::uint32_t borrow = 0;
  for (int i = 0; i < a.used; ++i) {
    std::uint64_t sub = static_cast<std::uint64_t>(i < b.used ? b.limb[i] : 0) + borrow;
    borrow = a.limb[i] < sub ? 1 : 0;
    a.limb[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(a.limb[i]) - sub);
  }
  trim(a);
}

bool isblank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

// More significant digits than this cannot change the rounding to float
// (a halfway point between two floats has at most 112 of them); further
// digits are kept as one sticky digit.
constexpr int kMaxDigits = 120;
constexpr std::uint32_t kInfinityBits = 0x7F800000u;

float frombits(std::uint32_t bits, bool negative) {
  if (negative) bits |= 0x80000000u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

float decimaltofloat(const char* s) {
  while (isblank(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';

  // Significant digits (without leading zeros) and the decimal exponent of
  // the last one kept: value = digits * 10^exp10.
  char digits[kMaxDigits + 1];
  int ndigits = 0;
  bool sticky = false;  // a non-zero digit beyond kMaxDigits
  long exp10 = 0;
  bool anydigit = false;
  for (; isdigit(*s); ++s) {
    anydigit = true;
    if (ndigits == 0 && *s == '0') continue;
    if (ndigits < kMaxDigits) digits[ndigits++] = *s;
    else {
      ++exp10;
      if (*s != '0') sticky = true;
    }
  }
  if (*s == '.') {
    ++s;
    for (; isdigit(*s); ++s) {
      anydigit = true;
      if (ndigits == 0 && *s == '0') {
        --exp10;
        continue;
      }
      if (ndigits < kMaxDigits) {
        digits[ndigits++] = *s;
        --exp10;
      } else if (*s != '0') {
        sticky = true;
      }
    }
  }
  if (!anydigit) return 0.0f;
  if ((*s == 'e' || *s == 'E')) {
    const char* e = s + 1;
    bool eneg = false;
    if (*e == '+' || *e == '-') eneg = *e++ == '-';
    if (isdigit(*e)) {
      long ev = 0;
      for (; isdigit(*e); ++e)
        if (ev < 100000) ev = ev * 10 + (*e - '0');
      exp10 += eneg ? -ev : ev;
    }
  }
  if (sticky) {  // one more digit, 1, stands for the dropped ones
    digits[ndigits++] = '1';
    --exp10;
  }
  while (ndigits > 0 && digits[ndigits - 1] == '0') {
    --ndigits;
    ++exp10;
  }
  if (ndigits == 0) return frombits(0, negative);

  // The value lies in [10^(magnitude-1), 10^magnitude).
  long magnitude = ndigits + exp10;
  if (magnitude > 39) return frombits(kInfinityBits, negative);  // >= 1e39
  if (magnitude < -45) return frombits(0, negative);            // < 1e-46, below half the least float

  // value = p / q exactly.
  Big p, q;
  setsmall(p, 0);
  for (int i = 0; i < ndigits; ++i) muladd(p, 10, static_cast<std::uint32_t>(digits[i] - '0'));
  setsmall(q, 1);
  for (long i = 0; i < exp10; ++i) muladd(p, 10, 0);
  for (long i = 0; i < -exp10; ++i) muladd(q, 10, 0);

  // quotient = floor(p / (q * 2^t)) with 26 or 27 bits; rest marks a
  // non-zero remainder.
  int t = bitlength(p) - bitlength(q) - 26;
  Big num, den;
  if (t >= 0) {
    num = p;
    shiftleft(q, t, den);
  } else {
    shiftleft(p, -t, num);
    den = q;
  }
  std::uint32_t quotient = 0;
  for (int bit = 26; bit >= 0; --bit) {
    Big part;
    shiftleft(den, bit, part);
    if (compare(num, part) >= 0) {
      subtract(num, part);
      quotient |= 1u << bit;
    }
  }
  bool rest = num.used != 0;

  // Round quotient * 2^t to 24 significant bits, or to the denormal grid.
  int length = 0;
  for (std::uint32_t v = quotient; v != 0; v >>= 1) ++length;
  int e = length - 24 + t;  // exponent of the result's last bit
  if (e < -149) e = -149;
  int drop = e - t;
  std::uint64_t m;
  if (drop > 40) {
    m = 0;
  } else {
    std::uint64_t full = quotient;
    m = full >> drop;
    std::uint64_t below = full & ((std::uint64_t{1} << drop) - 1);
    std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (below > half || (below == half && (rest || (m & 1) != 0))) ++m;
  }
  if (m == (std::uint64_t{1} << 24)) {
    m >>= 1;
    ++e;
  }
  if (m == 0) return frombits(0, negative);
  if (e + 150 >= 255) return frombits(kInfinityBits, negative);
  // Normal: biased exponent e + 150 and the hidden bit in m; denormal:
  // e = -149 and m below 2^23.
  std::uint32_t bits = (static_cast<std::uint32_t>(e + 149) << 23) + static_cast<std::uint32_t>(m);
  return frombits(bits, negative);
}

std::int32_t truncatesaturated(float value) {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int32_t scaled(const char* text, float factor) {
  float product = decimaltofloat(text) * factor;
  return truncatesaturated(product);
}

}  // namespace ptz
