// Per-request storage and the handler contract.
//
// main() owns one Request for the whole process.  Handlers are entered with
// the current pair (its value and the rebuilt request text), may fill the
// response buffer, the fault record, the Content-Type line and the apply
// flag, and end with one Outcome.  Handlers never print.
#pragma once

#include <cstddef>

namespace cgi {

// The answer form of a request, chosen by the web server (cgi/form.h).
enum class Form {
  specified,  // the documents as they have always been
  standard,   // schema-valid documents for clients that read the ONVIF WSDLs
};

enum class Outcome {
  respond,   // emit now: the response buffer, or the default fault if it is too short
  fail,      // emit the fault record now
  nextpair,  // go on with the next CGI pair; emit as for respond when none is left
};

// Sizes include the terminating zero.
inline constexpr std::size_t kRequestTextSize = 5120;
// The response and work buffers hold the largest document any handler can
// produce with every received field at its maximum; tests/unit render every
// handler with maximal records and check that nothing is cut.
inline constexpr std::size_t kResponseSize = 16384;
inline constexpr std::size_t kWorkSize = kResponseSize;
inline constexpr std::size_t kFragmentSize = 8192;
inline constexpr std::size_t kValueSize = 128;
inline constexpr std::size_t kScratchSize = 2048;
inline constexpr std::size_t kSmallScratchSize = 128;
inline constexpr std::size_t kContentTypeSize = 256;

// List handlers stop after this many entries, whatever the daemon says.
inline constexpr int kMaxListEntries = 64;

struct FaultRecord {
  char form[32];        // "SOAPError3" or "SOAPError2"
  char code[32];
  char subcode[32];
  char subsubcode[32];  // three-level form only
  char reason[64];
  char detail[128];
};

// The request's credentials, checked at most once per request (cgi/auth.h).
struct AuthState {
  int checked;  // 1 once the credentials were checked
  int level;    // the caller's UserLevel (0: anonymous)
  int status;   // 0, or the HTTP status of a refusal: 401 or 400
  int stale;    // 1: the refusal's challenge says stale=true
};

struct Request {
  const char* value;  // the current pair's value: the text the operation name was found in
  char text[kRequestTextSize];
  char response[kResponseSize];
  char work[kWorkSize];
  char fragment[kFragmentSize];
  char valuebuf[kValueSize];
  char scratch[kScratchSize];
  char smallscratch[kSmallScratchSize];
  char contenttype[kContentTypeSize];
  FaultRecord fault;
  int apply;  // set by AddScopes and RemoveScopes; never cleared during the request
  int refusedtext;  // set when a request value was refused as record text (cgi::admittext)
  Form form;        // the answer form, for the whole request
  AuthState auth;
};

using Handler = Outcome (*)(Request&);

}  // namespace cgi
