// The authentication check that every operation passes through.
//
// Off unless ONVIF_USERS names a credentials file (cgi/credentials.h).  On,
// an operation whose access class is not PRE_AUTH runs only for a caller
// whose credentials (HTTP Digest in HTTP_AUTHORIZATION, a WS-Security
// UsernameToken in the SOAP header, or both) are valid and whose level the
// class allows:
//
//   no credentials                    401, a challenge per algorithm
//   a bad Digest (whatever else)      401, a fresh challenge
//   a good Digest, no token           served
//   a bad, stale or replayed token    400
//   a good token (and Digest if any)  served
//   a level the class does not allow  400
//
// Each refusal carries the NotAuthorized fault as its body and leaves one
// line on standard error: time, client address, user name if any,
// operation and reason, never a password, digest or nonce.
//
// The runtime directory (ONVIF_RUNTIME_DIR) holds the nonce key and the
// replay cache; with the cache on (unless ONVIF_REPLAY_CACHE is "off") a
// token is accepted once, and each (nonce, nc) of a Digest once, with nc
// growing.  A credentials file or runtime directory that cannot be used
// refuses every request that needs credentials.
#pragma once

#include "cgi/operations.h"
#include "cgi/request.h"

namespace cgi {

// The Created window of a UsernameToken, seconds either side of the
// camera's clock, unless ONVIF_AUTH_SKEW says otherwise.
inline constexpr long long kDefaultSkew = 300;

// True when op may run for this request.  Otherwise the fault record holds
// the NotAuthorized fault and r.auth.status the refusal's HTTP status.
// Credentials are checked once per request, however many pairs it has.
bool authorize(Request& r, const Operation& op);

// Writes a refusal (r.auth.status 401 or 400): status line, the challenges
// for a 401, Content-Type and Content-Length, and the fault document.
void emitrefusal(Request& r);

}  // namespace cgi
