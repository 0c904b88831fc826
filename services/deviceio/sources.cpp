// The tokens of the video and audio sources, and the outputs, digital
// inputs and serial ports, of which the camera has none.
#include "ipc/kv.h"
#include "records/media.h"
#include "services/deviceio/deviceio.h"
#include "services/deviceio/documents.h"
#include "soapxml/writer.h"

namespace deviceio {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kGetVideoSourcesResponse[] =
    DEVICEIO_BODY("<tmd:GetVideoSourcesResponse>%-s</tmd:GetVideoSourcesResponse>");
constexpr const char kGetAudioSourcesResponse[] =
    DEVICEIO_BODY("<tmd:GetAudioSourcesResponse>%-s</tmd:GetAudioSourcesResponse>");
constexpr const char kToken[] = "<tmd:Token>%s</tmd:Token>";
constexpr const char kGetVideoOutputsResponse[] = "tmd:GetVideoOutputsResponse";
constexpr const char kGetAudioOutputsResponse[] = "tmd:GetAudioOutputsResponse";
constexpr const char kGetDigitalInputsResponse[] = "tmd:GetDigitalInputsResponse";
constexpr const char kGetSerialPortsResponse[] = "tmd:GetSerialPortsResponse";

// The document `tmpl` with the token, or with no token when it is empty.
template <std::size_t N, std::size_t M>
Outcome respondwithtoken(Request& r, const char (&tmpl)[N], char (&token)[M]) {
  r.fragment[0] = 0;
  soapxml::Writer list(r.fragment);
  if (token[0] != 0) list.print<kToken>(fieldstr(token));
  soapxml::formatdocument(r.response, sizeof r.response, kDeviceIOHead, tmpl, r.fragment);
  return Outcome::respond;
}

}  // namespace

Outcome GetVideoSources(Request& r) {
  ONVIF_VIDEO_SOURCE_S s{};
  KV_GetVideoSources(&s);
  return respondwithtoken(r, kGetVideoSourcesResponse, s.token);
}

Outcome GetAudioSources(Request& r) {
  ONVIF_AUDIO_SOURCE_S s{};
  KV_GetAudioSources(&s);
  return respondwithtoken(r, kGetAudioSourcesResponse, s.token);
}

Outcome GetVideoOutputs(Request& r) {
  respondempty(r, kGetVideoOutputsResponse);
  return Outcome::respond;
}

Outcome GetAudioOutputs(Request& r) {
  respondempty(r, kGetAudioOutputsResponse);
  return Outcome::respond;
}

Outcome GetDigitalInputs(Request& r) {
  respondempty(r, kGetDigitalInputsResponse);
  return Outcome::respond;
}

Outcome GetSerialPorts(Request& r) {
  respondempty(r, kGetSerialPortsResponse);
  return Outcome::respond;
}

}  // namespace deviceio
