// Scope list: GetScopes, SetScopes, AddScopes, RemoveScopes.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/device.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kScopeFragment[] =
    "<tds:Scopes><tt:ScopeDef>%s</tt:ScopeDef><tt:ScopeItem>%s</tt:ScopeItem></tds:Scopes>";

constexpr const char kGetScopesResponse[] =
    ENVELOPE_SCOPES
    "<soap:Header>"
    "<wsadis:Action>" NS_WS_DISCOVERY "/ProbeMatches </wsadis:Action>"
    "<wsadis:MessageID>uuid:e32e6863-ea5e-4ee4-997e-69539d1ff2cc</wsadis:MessageID>"
    "<wsadis:RelatesTo>uuid:0d6c8883-44ea-4b5b-ad88-fbd7d6204c09 </wsadis:RelatesTo>"
    "<wsadis:To>" NS_WS_ADDRESSING_2004 "/role/anonymous</wsadis:To>"
    "<d:AppSequence InstanceId=\"1077004800\" MessageNumber=\"2\" />"
    "</soap:Header>" SOAP_BODY_START "<tds:GetScopesResponse>%-s</tds:GetScopesResponse>" SOAP_END CRLF;

constexpr const char kAddScopesResponse[] =
    ENVELOPE_TDS SOAP_BODY_START "<tds:AddScopesResponse></tds:AddScopesResponse>" SOAP_END;

constexpr const char kRemoveScopesResponse[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:RemoveScopesResponse><tds:ScopeItem>%s</tds:ScopeItem></tds:RemoveScopesResponse>" SOAP_END;

constexpr const char kScopesReason[] = "InvalidArgs Scopes ";
constexpr const char kScopesDetail[] = "missing argument Scopes ";

// Reads the first ScopeItem into a configurable scope record.
bool readscope(Request& r, ONVIF_SCOPE_S* scope) {
  if (cgi::readvalue(r, "ScopeItem") < 1) return false;
  *scope = ONVIF_SCOPE_S{};
  scope->ScopeDef = 1;
  cgi::storetext(r, scope->ScopeItem);
  return true;
}

constexpr const char kSetScopesResponse[] =
    ENVELOPE_TDS SOAP_BODY_START "<tds:SetScopesResponse></tds:SetScopesResponse>" SOAP_END CRLF;

// The index-th Scopes element of a SetScopes request into the value buffer:
// its length, -1 when there is none, -2 when it is empty or longer than a
// scope record holds.
int readrequested(Request& r, int index) {
  const int n = cgi::readelement(r, "Scopes", index);
  if (n < 0) return -1;
  if (n == 0 || static_cast<std::size_t>(n) >= sizeof ONVIF_SCOPE_S{}.ScopeItem) return -2;
  soapxml::copyfield(r.valuebuf, r.scratch);
  return n;
}

bool isrequested(Request& r, const char* item) {
  for (int i = 0; readrequested(r, i) != -1; ++i)
    if (std::strcmp(r.valuebuf, item) == 0) return true;
  return false;
}

// SetScopes in the standard form: the requested list replaces the
// configurable scopes.  A fixed scope in the list is refused
// (ScopeOverwrite), as is a list that does not fit beside the fixed ones;
// nothing changes then.
Outcome setscopesstandard(Request& r) {
  ONVIF_SCOPES_S listed{};
  KV_GetScopes(&listed);
  constexpr int kCapacity = static_cast<int>(sizeof listed.entries / sizeof listed.entries[0]);
  int fixed = 0;
  for (const ONVIF_SCOPE_S& e : listed.entries)
    if (e.ScopeItem[0] != 0 && e.ScopeDef == 0) ++fixed;
  int requested = 0;
  for (int i = 0;; ++i) {
    const int n = readrequested(r, i);
    if (n == -1) break;
    if (n < 0) return cgi::fail(r, cgi::standardfault::kInvalidArgVal);
    if (!cgi::admittext(r)) return Outcome::respond;
    bool again = false;
    for (const ONVIF_SCOPE_S& e : listed.entries) {
      if (std::strncmp(e.ScopeItem, r.valuebuf, sizeof e.ScopeItem) != 0) continue;
      if (e.ScopeDef == 0) return cgi::fail(r, cgi::standardfault::kScopeOverwrite);
    }
    char item[sizeof ONVIF_SCOPE_S{}.ScopeItem];
    soapxml::copyfield(item, r.valuebuf);
    for (int j = 0; j < i && !again; ++j)
      again = readrequested(r, j) > 0 && std::strcmp(r.valuebuf, item) == 0;
    if (!again) ++requested;
  }
  if (requested == 0) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  if (fixed + requested > kCapacity) return cgi::fail(r, cgi::standardfault::kTooManyScopes);
  // The configurable scopes that the list leaves out go; then the list is
  // added (the daemon keeps a scope that it lists already once).
  for (ONVIF_SCOPE_S& e : listed.entries) {
    e.ScopeItem[sizeof e.ScopeItem - 1] = 0;
    if (e.ScopeItem[0] == 0 || e.ScopeDef == 0 || isrequested(r, e.ScopeItem)) continue;
    KV_RemoveScopes(&e);
  }
  for (int i = 0; readrequested(r, i) > 0; ++i) {
    ONVIF_SCOPE_S scope{};
    scope.ScopeDef = 1;
    cgi::storetext(r, scope.ScopeItem);
    KV_AddScopes(&scope);
  }
  soapxml::copyfield(r.response, kSetScopesResponse);
  r.apply = 1;
  return Outcome::respond;
}

}  // namespace

Outcome GetScopes(Request& r) {
  ONVIF_SCOPES_S scopes{};
  KV_GetScopes(&scopes);
  soapxml::Writer fragments(r.fragment);
  for (ONVIF_SCOPE_S& entry : scopes.entries) {
    const char* item = soapxml::fieldstr(entry.ScopeItem);
    if (*item == 0) continue;
    fragments.printf(kScopeFragment, entry.ScopeDef != 0 ? "Configurable" : "Fixed", item);
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetScopesResponse, r.fragment);
  return Outcome::respond;
}

Outcome SetScopes(Request& r) {
  if (cgi::standard(r)) return setscopesstandard(r);
  return cgi::fault3(r, cgi::subcode::kOperationProhibited, cgi::subsubcode::kScopeOverwrite,
                     cgi::kDefaultReason, DEFAULT_FAULT_DETAIL_FIRST);
}

Outcome AddScopes(Request& r) {
  ONVIF_SCOPE_S scope;
  if (!readscope(r, &scope))
    return cgi::fault2(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal, kScopesReason,
                       kScopesDetail);
  KV_AddScopes(&scope);
  soapxml::copyfield(r.response, kAddScopesResponse);
  r.apply = 1;
  return Outcome::respond;
}

Outcome RemoveScopes(Request& r) {
  ONVIF_SCOPE_S scope;
  if (!readscope(r, &scope))
    return cgi::fault2(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal, kScopesReason,
                       kScopesDetail);
  KV_RemoveScopes(&scope);
  soapxml::formatinto(r.response, sizeof r.response, kRemoveScopesResponse, r.valuebuf);
  r.apply = 1;
  return Outcome::respond;
}

}  // namespace device
