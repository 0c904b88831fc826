// Security and I/O: one fixed test relay.  The access-control, user and
// certificate operations have no handler (the operation table answers them
// with the default fault).
#include "cgi/form.h"
#include "cgi/request.h"
#include "services/device/device.h"
#include "services/device/relay.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kRelayStateToken[] = "OutputState.Test";
constexpr const char kRelayLogicalState[] = "active";

// The relay documents share their long envelope start.
constexpr const char kRelayEnvelope[] = ENVELOPE_RELAY LONG_BODY_START;
constexpr const char kGetRelayOutputsResponse[] =
    "<tds:GetRelayOutputsResponse><tds:RelayOutputs token=\"%s\"><tt:Properties><tt:Mode>%s</tt:Mode>"
    "<tt:DelayTime>%s</tt:DelayTime><tt:IdleState>%s</tt:IdleState></tt:Properties></tds:RelayOutputs>"
    "</tds:GetRelayOutputsResponse>" LONG_END CRLF;
constexpr const char kSetRelayOutputSettingsResponse[] = "<tds:SetRelayOutputSettingsResponse />" LONG_END CRLF;
constexpr const char kSetRelayOutputStateResponse[] =
    "<tds:SetRelayOutputStateResponse token=\"%s\"><tds:LogicalState>%s</tds:LogicalState>"
    "</tds:SetRelayOutputStateResponse>" LONG_END CRLF;
// The response element has empty content: no token, no state.
constexpr const char kSetRelayOutputStateStandard[] = "<tds:SetRelayOutputStateResponse />" LONG_END CRLF;

}  // namespace

Outcome GetRelayOutputs(Request& r) {
  soapxml::formatdocument(r.response, sizeof r.response, kRelayEnvelope, kGetRelayOutputsResponse, kRelayToken,
                          kRelayMode, kRelayDelayTime, kRelayIdleState);
  return Outcome::respond;
}

// The settings are neither read nor stored.
Outcome SetRelayOutputSettings(Request& r) {
  soapxml::formatdocument(r.response, sizeof r.response, kRelayEnvelope, "%-s", kSetRelayOutputSettingsResponse);
  return Outcome::respond;
}

// Whatever state was asked for, the relay reports itself active.
Outcome SetRelayOutputState(Request& r) {
  if (cgi::standard(r)) {
    soapxml::formatdocument(r.response, sizeof r.response, kRelayEnvelope, "%-s", kSetRelayOutputStateStandard);
    return Outcome::respond;
  }
  soapxml::formatdocument(r.response, sizeof r.response, kRelayEnvelope, kSetRelayOutputStateResponse,
                          kRelayStateToken, kRelayLogicalState);
  return Outcome::respond;
}

}  // namespace device
