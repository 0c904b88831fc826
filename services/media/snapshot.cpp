// GetSnapshotUri and the snapshot address it answers (ONVIF_SNAPSHOT_URI).
#include "services/media/snapshot.h"

#include <cstdio>
#include <cstring>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "cgi/address.h"
#include "services/media/media.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kGetSnapshotUriResponse[] =
    ENVELOPE_MEDIA SOAP_BODY_START
    "<trt:GetSnapshotUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>0</tt:InvalidAfterConnect>"
    "<tt:InvalidAfterReboot>0</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>"
    "</trt:GetSnapshotUriResponse>" SOAP_END CRLF;
constexpr const char kGetSnapshotUriResponseStandard[] =
    ENVELOPE_TRT_TT SOAP_BODY_START
    "<trt:GetSnapshotUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri>"
    "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>"
    "<tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></trt:GetSnapshotUriResponse>" SOAP_END CRLF;

// The longest value of the variable that is looked at.
constexpr std::size_t kMaxPattern = 1024;
constexpr const char kTokenMark[] = "%t";

bool ishex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isunreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A byte that may stand in a URL as it is: printable ASCII other than the
// blank and the characters a URL never holds unencoded.
bool isurlbyte(char c) {
  return c > 0x20 && c < 0x7f && std::strchr("\"<>\\^`{|}", c) == nullptr;
}

// "http://" or "https://" and a host, or "/" and a path (not "//", which
// names another host); every byte a URL byte; "%" only as "%t" or "%HH".
bool plausible(std::string_view p) {
  if (p.empty() || p.size() > kMaxPattern) return false;
  std::size_t rest;
  if (p.compare(0, 7, "http://") == 0) {
    rest = 7;
  } else if (p.compare(0, 8, "https://") == 0) {
    rest = 8;
  } else if (p[0] == '/') {
    if (p.size() > 1 && p[1] == '/') return false;
    rest = 0;
  } else {
    return false;
  }
  if (rest > 0 && (rest == p.size() || std::strchr("/?#@:", p[rest]) != nullptr)) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!isurlbyte(p[i])) return false;
    if (p[i] != '%') continue;
    if (i + 1 < p.size() && p[i + 1] == 't') {
      ++i;
    } else if (i + 2 < p.size() && ishex(p[i + 1]) && ishex(p[i + 2])) {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

bool puttoken(soapxml::Writer& w, std::string_view token) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : token) {
    if (isunreserved(c)) {
      if (!w.put(std::string_view(&c, 1))) return false;
    } else {
      const unsigned char b = static_cast<unsigned char>(c);
      const char escaped[3] = {'%', kHex[b >> 4], kHex[b & 15]};
      if (!w.put(std::string_view(escaped, 3))) return false;
    }
  }
  return true;
}

// The variable's value when it is set and not empty, else an empty view.
std::string_view patternvariable() {
  const char* v = cgi::cgigetenv(kSnapshotVariable);
  if (std::strcmp(v, "(NULL)") == 0) return {};
  return std::string_view(v, strnlen(v, kMaxPattern + 1));
}

// The pattern to use: empty when unset, or refused with one line.
std::string_view configuredpattern() {
  const std::string_view p = patternvariable();
  if (p.empty() || plausible(p)) return p;
  std::fputs("device_service: ONVIF_SNAPSHOT_URI is not an http(s) URL or a path; the device has no snapshot\n",
             stderr);
  return {};
}

}  // namespace

int composesnapshoturi(std::string_view pattern, std::string_view token, std::string_view origin, char* out,
                       std::size_t cap) {
  if (cap == 0) return -1;
  out[0] = 0;
  if (!plausible(pattern)) return 0;
  soapxml::Writer w(out, cap);
  bool ok = pattern[0] != '/' || w.put(origin);
  for (std::size_t i = 0; ok && i < pattern.size();) {
    const std::size_t mark = pattern.find(kTokenMark, i);
    const std::size_t end = mark == std::string_view::npos ? pattern.size() : mark;
    ok = w.put(pattern.substr(i, end - i)) && (end == pattern.size() || puttoken(w, token));
    i = end == pattern.size() ? end : end + 2;
  }
  if (!ok) {
    out[0] = 0;
    return -1;
  }
  return static_cast<int>(w.length());
}

int snapshoturi(std::string_view token, char* out, std::size_t cap) {
  if (cap > 0) out[0] = 0;
  const std::string_view pattern = configuredpattern();
  if (pattern.empty()) return 0;
  // The address the request came to, as the service addresses are built;
  // its path is replaced by the pattern's.
  char address[320];
  address[0] = 0;
  cgi::requestaddress(cgi::requestorigin(), "/", address, sizeof address);
  std::string_view origin(address);
  const std::size_t scheme = origin.find("://");
  const std::size_t path = origin.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  if (path != std::string_view::npos) origin = origin.substr(0, path);
  return composesnapshoturi(pattern, token, origin, out, cap);
}

bool hassnapshot() { return !configuredpattern().empty(); }

Outcome GetSnapshotUri(Request& r) {
  const std::string_view token =
      cgi::readvalue(r, "ProfileToken") > 0 ? std::string_view(r.valuebuf) : std::string_view();
  const int n = snapshoturi(token, r.scratch, sizeof r.scratch);
  if (n <= 0) {
    if (n < 0) std::fputs("device_service: the snapshot address does not fit; the device has no snapshot\n", stderr);
    // Without an address the specified form answers as it always has.
    return cgi::standard(r) ? cgi::failnotsupported(r) : Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response,
                      cgi::standard(r) ? kGetSnapshotUriResponseStandard : kGetSnapshotUriResponse, r.scratch);
  return Outcome::respond;
}

}  // namespace media
