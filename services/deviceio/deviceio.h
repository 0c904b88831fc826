// Handlers of the device I/O service, answered in the standard form only.
// Its relay outputs are the device's one fixed relay (services/device/
// relay.h); it has no digital inputs, serial ports or outputs of video or
// audio.  GetRelayOutputs and SetRelayOutputState are the device service's
// own operations.
#pragma once

#include "cgi/request.h"
#include "records/device.h"
#include "soapxml/writer.h"

namespace deviceio {

cgi::Outcome GetServiceCapabilities(cgi::Request& r);
cgi::Outcome GetRelayOutputOptions(cgi::Request& r);
cgi::Outcome SetRelayOutputSettings(cgi::Request& r);
cgi::Outcome GetVideoSources(cgi::Request& r);
cgi::Outcome GetAudioSources(cgi::Request& r);
cgi::Outcome GetVideoOutputs(cgi::Request& r);
cgi::Outcome GetAudioOutputs(cgi::Request& r);
cgi::Outcome GetDigitalInputs(cgi::Request& r);
cgi::Outcome GetSerialPorts(cgi::Request& r);

// What the device has of each kind of I/O: the relay outputs of the
// capability record, and as many video and audio sources as the daemon
// names (it names the first of each only; one exchange each).
struct Counts {
  int videosources;
  int audiosources;
  int relayoutputs;
};
Counts counts(const ONVIF_CAPABILITIES_S& c);

// The capabilities element (tmd:Capabilities) of GetServiceCapabilities and
// of GetServices, with the counts above.
bool printcapabilities(soapxml::Writer& w, const ONVIF_CAPABILITIES_S& c);

}  // namespace deviceio
