// Audio source and audio encoder configurations and their options.  Audio
// encodings go out by their RTP payload names (G711 as PCMU, AAC as
// MP4A-LATM) and are stored by the daemon's names.
#include <cstring>

#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/mediadocs.h"
#include "services/media2/media2.h"
#include "services/media2/media2docs.h"
#include "soapxml/writer.h"

namespace media2 {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kGetAudioSourceConfigurationsResponse[] =
    MEDIA2_BODY("<tr2:GetAudioSourceConfigurationsResponse>%-s</tr2:GetAudioSourceConfigurationsResponse>");
constexpr const char kGetAudioEncoderConfigurationsResponse[] =
    MEDIA2_BODY("<tr2:GetAudioEncoderConfigurationsResponse>%-s</tr2:GetAudioEncoderConfigurationsResponse>");
constexpr const char kSetAudioSourceConfigurationResponse[] = "tr2:SetAudioSourceConfigurationResponse";
constexpr const char kSetAudioEncoderConfigurationResponse[] =
    "tr2:SetAudioEncoderConfigurationResponse";
constexpr const char kGetAudioSourceConfigurationOptionsResponse[] = MEDIA2_BODY(
    "<tr2:GetAudioSourceConfigurationOptionsResponse><tr2:Options>"
    "<tt:InputTokensAvailable>%s</tt:InputTokensAvailable></tr2:Options>"
    "</tr2:GetAudioSourceConfigurationOptionsResponse>");
constexpr const char kGetAudioEncoderConfigurationOptionsResponse[] = MEDIA2_BODY(
    "<tr2:GetAudioEncoderConfigurationOptionsResponse><tr2:Options><tt:Encoding>%s</tt:Encoding>"
    "<tt:BitrateList><tt:Items>%d</tt:Items></tt:BitrateList>"
    "<tt:SampleRateList><tt:Items>%d</tt:Items></tt:SampleRateList></tr2:Options>"
    "</tr2:GetAudioEncoderConfigurationOptionsResponse>");

bool printascentry(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c) {
  return media::printascstandard(w, c, "tr2:Configurations");
}
bool printaecentry(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c) {
  return printaudioencoder(w, c, "tr2:Configurations");
}

}  // namespace

Outcome GetAudioSourceConfigurations(Request& r) {
  media::respondwithlist<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(r, kGetAudioSourceConfigurationsResponse,
                                                             KV_GetAudioSourceConfiguration, printascentry,
                                                             filtertoken(r), kMedia2Head);
  return Outcome::respond;
}

Outcome SetAudioSourceConfiguration(Request& r) {
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S c{};
  if (!readconfigurationtoken(r, c.token)) return failnoconfiguration(r);
  KV_GetAudioSourceConfiguration(&c);
  if (c.SourceToken[0] == 0) return failnoconfiguration(r);
  media::readtext(r, "Name", c.Name);
  media::readtext(r, "SourceToken", c.SourceToken);
  c.UseCount = 0;
  KV_SetAudioSourceConfiguration(&c);
  respondempty(r, kSetAudioSourceConfigurationResponse);
  return Outcome::respond;
}

Outcome GetAudioSourceConfigurationOptions(Request& r) {
  ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S o{};
  media::readtext(r, "ConfigurationToken", o.ConfigurationToken);
  media::readtext(r, "ProfileToken", o.ProfileToken);
  KV_GetAudioSourceConfigurationOptions(&o);
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetAudioSourceConfigurationOptionsResponse,
                      fieldstr(o.InputTokensAvailable));
  return Outcome::respond;
}

Outcome GetAudioEncoderConfigurations(Request& r) {
  media::respondwithlist<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(r, kGetAudioEncoderConfigurationsResponse,
                                                              KV_GetAudioEncoderConfiguration, printaecentry,
                                                              filtertoken(r), kMedia2Head);
  return Outcome::respond;
}

// The configuration as the daemon has it, with what the request changes.
Outcome SetAudioEncoderConfiguration(Request& r) {
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S c{};
  if (!readconfigurationtoken(r, c.token)) return failnoconfiguration(r);
  KV_GetAudioEncoderConfiguration(&c);
  if (c.token[0] == 0) return failnoconfiguration(r);
  media::readtext(r, "Name", c.Name);
  if (cgi::readvalue(r, "Encoding") > 0 && cgi::admittext(r))
    soapxml::copyfield(c.Encoding, daemonaudioencoding(r.valuebuf));
  readint(r, "Bitrate", c.Bitrate);
  readint(r, "SampleRate", c.SampleRate);
  media::readtext(r, "Type", c.Multicast.Address.Type, "/Multicast/");
  media::readtext(r, "IPv4Address", c.Multicast.Address.IPv4Address, "/Multicast/");
  media::readtext(r, "IPv6Address", c.Multicast.Address.IPv6Address, "/Multicast/");
  readint(r, "Port", c.Multicast.Port, "/Multicast/");
  media::readtext(r, "TTL", c.Multicast.TTL, "/Multicast/");
  readflag(r, "AutoStart", c.Multicast.AutoStart, "/Multicast/");
  c.UseCount = 0;
  KV_SetAudioEncoderConfiguration(&c);
  respondempty(r, kSetAudioEncoderConfigurationResponse);
  return Outcome::respond;
}

Outcome GetAudioEncoderConfigurationOptions(Request& r) {
  ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S o{};
  media::readtext(r, "ConfigurationToken", o.ConfigurationToken);
  media::readtext(r, "ProfileToken", o.ProfileToken);
  KV_GetAudioEncoderConfigurationOptions(&o);
  const int bitrate = o.BitrateList, samplerate = o.SampleRateList;
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetAudioEncoderConfigurationOptionsResponse,
                      audioencoding(fieldstr(o.Encoding)), bitrate, samplerate);
  return Outcome::respond;
}

}  // namespace media2
