// GetServiceCapabilities: the relay outputs as the capability record counts
// them, and as many video and audio sources as the daemon names (it names
// the first of each only).
#include "ipc/kv.h"
#include "records/device.h"
#include "records/media.h"
#include "services/deviceio/deviceio.h"
#include "services/deviceio/documents.h"
#include "soapxml/writer.h"

namespace deviceio {

namespace {

constexpr const char kCapabilities[] =
    "<tmd:Capabilities VideoSources=\"%d\" VideoOutputs=\"0\" AudioSources=\"%d\" AudioOutputs=\"0\""
    " RelayOutputs=\"%d\" SerialPorts=\"0\" DigitalInputs=\"0\" DigitalInputOptions=\"false\"/>";

constexpr const char kGetServiceCapabilitiesResponse[] =
    DEVICEIO_BODY("<tmd:GetServiceCapabilitiesResponse>%-s</tmd:GetServiceCapabilitiesResponse>");

}  // namespace

Counts counts(const ONVIF_CAPABILITIES_S& c) {
  ONVIF_VIDEO_SOURCE_S video{};
  KV_GetVideoSources(&video);
  ONVIF_AUDIO_SOURCE_S audio{};
  KV_GetAudioSources(&audio);
  return Counts{video.token[0] != 0 ? 1 : 0, audio.token[0] != 0 ? 1 : 0, static_cast<int>(c.IO.RelayOutputs)};
}

bool printcapabilities(soapxml::Writer& w, const ONVIF_CAPABILITIES_S& c) {
  const Counts n = counts(c);
  return w.print<kCapabilities>(n.videosources, n.audiosources, n.relayoutputs);
}

cgi::Outcome GetServiceCapabilities(cgi::Request& r) {
  ONVIF_CAPABILITIES_S c{};
  KV_GetCapabilities(&c);
  r.fragment[0] = 0;
  soapxml::Writer fragment(r.fragment);
  printcapabilities(fragment, c);
  soapxml::formatdocument(r.response, sizeof r.response, kDeviceIOHead, kGetServiceCapabilitiesResponse, r.fragment);
  return cgi::Outcome::respond;
}

}  // namespace deviceio
