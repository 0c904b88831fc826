// Scope list: GetScopes, SetScopes, AddScopes, RemoveScopes.
#include <cstring>

#include "cgi/faults.h"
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
  return cgi::fault3(r, cgi::subcode::kOperationProhibited, cgi::subsubcode::kScopeOverwrite,
                     cgi::kDefaultReason, DEFAULT_FAULT_DETAIL_FIRST);
}

Outcome AddScopes(Request& r) {
  ONVIF_SCOPE_S scope;
  if (!readscope(r, &scope)) return cgi::fault2(r, cgi::subcode::kInvalidArgVal, kScopesReason, kScopesDetail);
  KV_AddScopes(&scope);
  soapxml::copyfield(r.response, kAddScopesResponse);
  r.apply = 1;
  return Outcome::respond;
}

Outcome RemoveScopes(Request& r) {
  ONVIF_SCOPE_S scope;
  if (!readscope(r, &scope)) return cgi::fault2(r, cgi::subcode::kInvalidArgVal, kScopesReason, kScopesDetail);
  KV_RemoveScopes(&scope);
  soapxml::formatinto(r.response, sizeof r.response, kRemoveScopesResponse, r.valuebuf);
  r.apply = 1;
  return Outcome::respond;
}

}  // namespace device
