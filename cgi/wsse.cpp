#include "cgi/wsse.h"

#include <cstdint>
#include <cstring>

#include "cgi/crypto.h"

namespace cgi {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// The longest nonce accepted, in bytes.
constexpr std::size_t kMaxNonce = 64;

bool namechar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '>' && c != '/'; }

std::string_view localpart(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == npos ? qname : qname.substr(colon + 1);
}

int digits(std::string_view s, std::size_t at, std::size_t n, int* out) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return 0;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysfromcivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<long long>(era) * 146097 + doe - 719468;
}

// The civil date of a day counted from 1970-01-01 (the inverse of
// daysfromcivil).
void civilfromdays(long long z, int* y, int* m, int* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yoe + era * 400) + (*m <= 2);
}

}  // namespace

std::string_view elementtext(std::string_view text, std::string_view localname, bool* found, std::string_view* tag) {
  *found = false;
  for (std::size_t at = text.find('<'); at != npos; at = text.find('<', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && namechar(text[end])) ++end;
    const std::string_view qname = text.substr(at + 1, end - at - 1);
    if (qname.empty() || qname[0] == '/' || qname[0] == '?' || qname[0] == '!') continue;
    if (localpart(qname) != localname) continue;
    const std::size_t close = text.find('>', end);
    if (close == npos) return {};
    if (tag != nullptr) *tag = text.substr(at, close - at + 1);
    *found = true;
    if (text[close - 1] == '/') return {};
    // The end tag of the same qualified name.
    for (std::size_t e = text.find("</", close); e != npos; e = text.find("</", e + 2)) {
      if (text.compare(e + 2, qname.size(), qname) == 0 && e + 2 + qname.size() < text.size() &&
          !namechar(text[e + 2 + qname.size()]))
        return text.substr(close + 1, e - close - 1);
    }
    *found = false;
    return {};
  }
  return {};
}

std::string_view attributevalue(std::string_view tag, std::string_view localname) {
  for (std::size_t eq = tag.find('='); eq != npos; eq = tag.find('=', eq + 1)) {
    std::size_t nameend = eq;
    while (nameend > 0 && (tag[nameend - 1] == ' ' || tag[nameend - 1] == '\t')) --nameend;
    std::size_t namestart = nameend;
    while (namestart > 0 && tag[namestart - 1] != ' ' && tag[namestart - 1] != '\t' && tag[namestart - 1] != '\n' &&
           tag[namestart - 1] != '\r')
      --namestart;
    std::size_t q = eq + 1;
    while (q < tag.size() && (tag[q] == ' ' || tag[q] == '\t')) ++q;
    if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) continue;
    const std::size_t qend = tag.find(tag[q], q + 1);
    if (qend == npos) return {};
    if (localpart(tag.substr(namestart, nameend - namestart)) == localname) return tag.substr(q + 1, qend - q - 1);
    eq = qend;
  }
  return {};
}

int findusernametoken(std::string_view request, UsernameToken& t) {
  t = UsernameToken{};
  bool found = false;
  const std::string_view header = elementtext(request, "Header", &found);
  if (!found) return 0;
  const std::string_view security = elementtext(header, "Security", &found);
  if (!found) return 0;
  const std::string_view token = elementtext(security, "UsernameToken", &found);
  if (!found) return 0;
  std::string_view tag;
  t.username = elementtext(token, "Username", &found);
  t.password = elementtext(token, "Password", &found, &tag);
  if (found) t.type = attributevalue(tag, "Type");
  t.nonce = elementtext(token, "Nonce", &found);
  t.created = elementtext(token, "Created", &found);
  return 1;
}

int formatdatetime(long long seconds, char* out, std::size_t capacity) {
  const long long day = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int second = static_cast<int>(seconds - day * 86400);
  int y = 0, m = 0, d = 0;
  civilfromdays(day, &y, &m, &d);
  constexpr std::size_t kLength = 20;  // YYYY-MM-DDTHH:MM:SSZ
  if (y < 0 || y > 9999 || capacity <= kLength) return -1;
  char* p = out;
  // n digits of v, then the separator that follows them.
  auto field = [&p](int v, int n, char after) {
    for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
    p += n;
    *p++ = after;
  };
  field(y, 4, '-');
  field(m, 2, '-');
  field(d, 2, 'T');
  field(second / 3600, 2, ':');
  field(second / 60 % 60, 2, ':');
  field(second % 60, 2, 'Z');
  *p = 0;
  return static_cast<int>(kLength);
}

int parsedatetime(std::string_view s, long long* seconds) {
  int y, mo, d, h, mi, sec;
  if (digits(s, 0, 4, &y) || s.size() < 19 || s[4] != '-' || digits(s, 5, 2, &mo) || s[7] != '-' ||
      digits(s, 8, 2, &d) || s[10] != 'T' || digits(s, 11, 2, &h) || s[13] != ':' || digits(s, 14, 2, &mi) ||
      s[16] != ':' || digits(s, 17, 2, &sec))
    return -1;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return -1;
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    ++at;
    const std::size_t first = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == first) return -1;
  }
  long long offset = 0;
  if (at < s.size() && s[at] == 'Z') {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int oh, om;
    if (digits(s, at + 1, 2, &oh) || at + 3 >= s.size() || s[at + 3] != ':' || digits(s, at + 4, 2, &om) || oh > 14 ||
        om > 59)
      return -1;
    offset = (s[at] == '-' ? -1 : 1) * (oh * 3600LL + om * 60LL);
    at += 6;
  }
  if (at != s.size()) return -1;
  *seconds = daysfromcivil(y, mo, d) * 86400 + h * 3600LL + mi * 60LL + sec - offset;
  return 0;
}

int checktoken(const UsernameToken& t, std::string_view password, long long now, long long skew) {
  if (t.type != kPasswordDigestType || t.nonce.empty() || t.created.empty()) return kTokenNotDigest;
  std::uint8_t nonce[kMaxNonce], sent[crypto::kSha1Size + 8], computed[crypto::kSha1Size];
  const int noncesize = crypto::base64decode(t.nonce, nonce, sizeof nonce);
  if (noncesize <= 0 || crypto::base64decode(t.password, sent, sizeof sent) != static_cast<int>(crypto::kSha1Size))
    return kTokenMalformed;
  long long created = 0;
  if (parsedatetime(t.created, &created) != 0) return kTokenMalformed;
  const std::string_view parts[] = {
      std::string_view(reinterpret_cast<const char*>(nonce), static_cast<std::size_t>(noncesize)), t.created, password};
  crypto::sha1(parts, 3, computed);
  const bool same = crypto::equal(computed, sent, sizeof computed);
  if (!same) return kTokenMismatch;
  if (created < now - skew) return kTokenStale;
  if (created > now + skew) return kTokenFuture;
  return kTokenValid;
}

int tokenkey(const UsernameToken& t, std::string_view name, std::uint8_t key[kTokenKeySize], long long* created) {
  std::uint8_t nonce[kMaxNonce];
  const int noncesize = crypto::base64decode(t.nonce, nonce, sizeof nonce);
  if (noncesize <= 0 || parsedatetime(t.created, created) != 0) return -1;
  char instant[8];
  const unsigned long long c = static_cast<unsigned long long>(*created);
  for (int i = 0; i < 8; ++i) instant[i] = static_cast<char>(c >> (56 - 8 * i));
  // The name's length first, so that no name and nonce run into each other.
  char length[2] = {static_cast<char>(name.size() >> 8), static_cast<char>(name.size())};
  const std::string_view parts[] = {"token", std::string_view(length, 2), name,
                                    std::string_view(reinterpret_cast<const char*>(nonce),
                                                     static_cast<std::size_t>(noncesize)),
                                    std::string_view(instant, 8)};
  std::uint8_t hash[crypto::kSha256Size];
  crypto::digest(crypto::Hash::sha256, parts, 5, hash);
  std::memcpy(key, hash, kTokenKeySize);
  return 0;
}

}  // namespace cgi
