/*
 * Gathers one round of device state through the KV_ calls into a local DeviceState, copied to the
 * caller once the needed parts have come, and compares two scope lists. A failed interface read
 * ends the round before the scopes are asked for.
 */
#include "discoveryd/devicestate.h"

#include <cstring>

#include "ipc/kv.h"
#include "ipc/transport.h"
#include "soapxml/writer.h"

namespace discovery {

namespace {

// Needs items of at most 63 bytes: 63 blanks become 189 characters, which with the closing zero
// fill the 190 of kScopeText exactly.
void escapeblanks(std::string_view item, char (&out)[kScopeText]) {
  std::size_t o = 0;
  for (char c : item) {
    if (c == ' ') {
      out[o++] = '%', out[o++] = '2', out[o++] = '0';
    } else {
      out[o++] = c;
    }
  }
  out[o] = 0;
}

}  // namespace

int readdevicestate(DeviceState* out) {
  ONVIF_NETWORK_INTERFACE_S nif{};
  if (KV_GetNetworkInterfaces(&nif) != 0) return kStateNoInterface;
  const std::string_view mac = soapxml::fieldtext(nif.Info.HwAddress);
  if (mac.empty()) return kStateNoMac;

  // KV_GetScopes answers 0 whatever happened; the round's exchange state
  // tells whether the table came.
  ONVIF_SCOPES_S scopes{};
  KV_GetScopes(&scopes);
  if (ipc::exchangefailed()) return kStateNoScopes;

  DeviceState s;
  s.discoverable = readdiscoverable();
  for (const ONVIF_SCOPE_S& e : scopes.entries) {
    const std::string_view item = soapxml::fieldtext(e.ScopeItem);
    if (item.empty()) continue;
    escapeblanks(item, s.scopes[s.nscopes++]);
  }
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const char c = mac[i];
    s.mac[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  *out = s;
  return kStateGood;
}

bool samescopes(const DeviceState& a, const DeviceState& b) {
  if (a.nscopes != b.nscopes) return false;
  // Order counts: the same scopes in another order are a difference.
  for (int i = 0; i < a.nscopes; ++i)
    if (std::strcmp(a.scopes[i], b.scopes[i]) != 0) return false;
  return true;
}

}  // namespace discovery
