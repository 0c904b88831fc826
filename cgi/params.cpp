#include "cgi/params.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "cgi/form.h"
#include "cgi/wsse.h"
#include "ipc/transport.h"
#include "soapxml/xmltext.h"

namespace cgi {

int readelement(Request& r, const char* name, int index) {
  std::string_view rest(r.text, strnlen(r.text, sizeof r.text));
  for (int i = 0;; ++i) {
    bool found = false;
    std::string_view tag;
    const std::string_view content = elementtext(rest, name, &found, &tag);
    if (!found) return -1;
    if (i == index) {
      if (content.size() >= sizeof r.scratch) return -1;
      soapxml::copyfield(r.scratch, content);
      return static_cast<int>(content.size());
    }
    // Go on after this element's content (or its empty tag).
    const char* after = content.empty() ? tag.data() + tag.size() : content.data() + content.size();
    rest.remove_prefix(static_cast<std::size_t>(after - rest.data()));
  }
}

bool textholds(const Request& r, const char* name) {
  if (name == nullptr || *name == 0) return true;  // getxmlvalue answers these itself
  const std::string_view text(r.text, strnlen(r.text, sizeof r.text));
  return text.find(name) != std::string_view::npos;
}

bool admittext(Request& r) {
  r.valuebuf[sizeof r.valuebuf - 1] = 0;
  if (!soapxml::isxmltext(std::string_view(r.valuebuf))) {
    r.refusedtext = 1;
    ipc::closeexchanges();
    return false;
  }
  // A SOAP document carries text with its references; the record holds
  // the characters they stand for, and the escaper writes them back.
  if (standard(r)) soapxml::decodereferences(r.valuebuf);
  return true;
}

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int floattoint(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  // The digits of the integer part and of the fraction, and where the
  // decimal point stands among them.
  const char* digits = s;
  const char* integerend = s;
  while (isdigit(*integerend)) ++integerend;
  const char* fraction = integerend;
  const char* end = integerend;
  if (*end == '.') {
    fraction = ++end;
    while (isdigit(*end)) ++end;
  }
  long exponent = 0;
  if (*end == 'e' || *end == 'E') {
    const char* e = end + 1;
    bool eneg = false;
    if (*e == '+' || *e == '-') eneg = *e++ == '-';
    for (; isdigit(*e); ++e)
      if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
    if (eneg) exponent = -exponent;
  }
  // The integer part of digits * 10^exponent: the integer digits, then as
  // many fraction digits as the exponent moves in front of the point (zeros
  // beyond them), or fewer integer digits for a negative exponent.
  long long v = 0;
  const long long limit = static_cast<long long>(INT_MAX) + 1;
  long wanted = (integerend - digits) + exponent;  // digits before the point
  for (const char* d = digits; wanted > 0; --wanted) {
    int digit = 0;
    if (d == integerend) d = fraction;
    if (d < end && isdigit(*d)) digit = *d++ - '0';
    else if (d < end) d = end;
    v = v * 10 + digit;
    if (v >= limit) {
      v = limit;
      break;
    }
  }
  if (negative) return static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

}  // namespace cgi
