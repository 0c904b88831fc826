// The relay output's options and settings.  The daemon keeps no relays: the
// one relay is the device's fixed one (services/device/relay.h), reported
// while the capability record counts a relay output; its settings are
// accepted for that relay and not stored, as the device service does.
#include <cstring>

#include "cgi/faults.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/relay.h"
#include "services/deviceio/deviceio.h"
#include "services/deviceio/documents.h"
#include "soapxml/writer.h"

namespace deviceio {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kGetRelayOutputOptionsResponse[] =
    DEVICEIO_BODY("<tmd:GetRelayOutputOptionsResponse>%-s</tmd:GetRelayOutputOptionsResponse>");
constexpr const char kRelayOutputOptions[] =
    "<tmd:RelayOutputOptions token=\"%s\"><tmd:Mode>%s</tmd:Mode></tmd:RelayOutputOptions>";
constexpr const char kSetRelayOutputSettingsResponse[] = "tmd:SetRelayOutputSettingsResponse";


bool hasrelay() {
  ONVIF_CAPABILITIES_S c{};
  KV_GetCapabilities(&c);
  return c.IO.RelayOutputs > 0;
}

}  // namespace

// Without a token: the options of every relay output; with one, of that
// relay only (an unknown token gives none).
Outcome GetRelayOutputOptions(Request& r) {
  const bool named = cgi::readvalue(r, "RelayOutputToken") > 0;
  const bool listed = hasrelay() && (!named || std::strcmp(r.valuebuf, device::kRelayToken) == 0);
  r.fragment[0] = 0;
  soapxml::Writer options(r.fragment);
  if (listed) options.print<kRelayOutputOptions>(device::kRelayToken, device::kRelayMode);
  soapxml::formatdocument(r.response, sizeof r.response, kDeviceIOHead, kGetRelayOutputOptionsResponse, r.fragment);
  return Outcome::respond;
}

Outcome SetRelayOutputSettings(Request& r) {
  if (cgi::readattribute(r, nullptr, "RelayOutput", "token") < 1 ||
      std::strcmp(r.valuebuf, device::kRelayToken) != 0 || !hasrelay())
    return cgi::fail(r, cgi::standardfault::kInvalidArgVal);
  respondempty(r, kSetRelayOutputSettingsResponse);
  return Outcome::respond;
}

}  // namespace deviceio
