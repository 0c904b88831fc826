// The answer to a request refused by the authentication check: unlike other
// faults it carries its own status line and a Content-Length, and a 401
// carries one Digest challenge per algorithm, realm first and its nonce in
// hex (a client parser reads them in that form).
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cgi/auth.h"
#include "cgi/channel.h"
#include "cgi/emission.h"
#include "cgi/form.h"
#include "cgi/httpdigest.h"
#include "runtime/runtimedir.h"
#include "soapxml/writer.h"

namespace cgi {

namespace {

// Each challenge has a nonce of its own, good for its algorithm only.
constexpr struct {
  const char* name;
  crypto::Hash hash;
} kAlgorithms[] = {{"MD5", crypto::Hash::md5}, {"SHA-256", crypto::Hash::sha256}};

void writeall(const char* text, std::size_t length) { writeoutput(text, length); }

}  // namespace

void emitrefusal(Request& r) {
  const std::size_t length = formatfault(r);
  char headers[1024] = {};
  soapxml::Writer out(headers);
  if (r.auth.status == 401) {
    out.put("Status: 401 Unauthorized\r\n");
    std::uint8_t key[kNonceKeySize];
    const char* dir = requestvariable(runtime::kRuntimeDirVariable);
    if (dir == nullptr || dir[0] == 0) dir = runtime::kRuntimeDirDefault;
    if (runtime::checkruntimedir(dir) == runtime::DirCheck::ok && noncekey(dir, key) == 0) {
      const long long now = static_cast<long long>(std::time(nullptr));
      for (const auto& algorithm : kAlgorithms) {
        std::uint8_t salt[kNonceSaltSize] = {};
        if (getrandom(salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) break;
        char nonce[kNonceLength + 1];
        makenonce(key, now, salt, algorithm.hash, nonce);
        out.put("WWW-Authenticate: Digest realm=\"");
        out.put(kDigestRealm);
        out.put("\", qop=\"auth\", algorithm=");
        out.put(algorithm.name);
        out.put(", nonce=\"");
        out.put(nonce);
        out.put(r.auth.stale != 0 ? "\", stale=true\r\n" : "\"\r\n");
      }
      std::memset(key, 0, sizeof key);
    }
  } else {
    out.put("Status: 400 Bad Request\r\n");
  }
  out.put(standard(r) ? kStandardContentTypeLine : "Content-Type: application/soap+xml; charset=UTF-8\r\n");
  out.printf("Content-Length: %u\r\n\r\n", static_cast<unsigned>(length));
  writeall(headers, out.length());
  writeall(r.response, length);
}

}  // namespace cgi
