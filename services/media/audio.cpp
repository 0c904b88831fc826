// Audio source, audio source configurations and audio encoder
// configurations, with their option sets.
#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/media.h"
#include "services/media/mediadocs.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;


// The audio source token goes out twice: as the tt:DeviceEntity element the
// camera has always printed, and as the token attribute that an audio
// source must carry.
constexpr const char kGetAudioSourcesResponse[] = MEDIA_DOCUMENT(
    "<trt:GetAudioSourcesResponse><tt:AudioSources token=\"%s\"><tt:DeviceEntity>%s</tt:DeviceEntity>"
    "<tt:Channels>%d</tt:Channels></tt:AudioSources></trt:GetAudioSourcesResponse>");

// The standard form: the token is the source's one attribute (the schema
// has no DeviceEntity element).
constexpr const char kGetAudioSourcesStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioSourcesResponse><trt:AudioSources token=\"%s\">"
    "<tt:Channels>%d</tt:Channels></trt:AudioSources></trt:GetAudioSourcesResponse>");

constexpr const char kGetAudioSourceConfigurationsResponse[] =
    MEDIA_DOCUMENT("<trt:GetAudioSourceConfigurationsResponse>%-s</trt:GetAudioSourceConfigurationsResponse>");
constexpr const char kGetAudioEncoderConfigurationsResponse[] =
    MEDIA_DOCUMENT("<trt:GetAudioEncoderConfigurationsResponse>%-s</trt:GetAudioEncoderConfigurationsResponse>");
constexpr const char kGetAudioSourceConfigurationResponse[] =
    MEDIA_DOCUMENT("<trt:GetAudioSourceConfigurationResponse>%-s</trt:GetAudioSourceConfigurationResponse>");
constexpr const char kGetCompatibleAudioSourceConfigurationsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetCompatibleAudioSourceConfigurationsResponse>%-s</trt:GetCompatibleAudioSourceConfigurationsResponse>");
constexpr const char kGetAudioEncoderConfigurationResponse[] =
    MEDIA_DOCUMENT("<trt:GetAudioEncoderConfigurationResponse>%-s</trt:GetAudioEncoderConfigurationResponse>");
constexpr const char kGetCompatibleAudioEncoderConfigurationsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetCompatibleAudioEncoderConfigurationsResponse>%-s</trt:GetCompatibleAudioEncoderConfigurationsResponse>");

constexpr const char kSetAudioSourceConfigurationResponse[] = MEDIA_EMPTY("trt:SetAudioSourceConfigurationResponse");
constexpr const char kSetAudioEncoderConfigurationResponse[] =
    MEDIA_EMPTY("trt:SetAudioEncoderConfigurationResponse");

constexpr const char kGetAudioSourceConfigurationOptionsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetAudioSourceConfigurationOptionsResponse><tt:Options>"
    "<tt:InputTokensAvailable>%s</tt:InputTokensAvailable></tt:Options></trt:GetAudioSourceConfigurationOptionsResponse>");
constexpr const char kGetAudioEncoderConfigurationOptionsResponse[] = MEDIA_DOCUMENT(
    "<trt:GetAudioEncoderConfigurationOptionsResponse><tt:Options><tt:Options><tt:Encoding>%s</tt:Encoding>"
    "<tt:BitrateList>%d</tt:BitrateList><tt:SampleRateList>%d</tt:SampleRateList></tt:Options></tt:Options>"
    "</trt:GetAudioEncoderConfigurationOptionsResponse>");

// The standard form's lists and single answers (%s: the entries) and
// options.  An empty encoding in the options leaves out the one option.
constexpr const char kGetAudioSourceConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioSourceConfigurationsResponse>%-s</trt:GetAudioSourceConfigurationsResponse>");
constexpr const char kGetAudioEncoderConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioEncoderConfigurationsResponse>%-s</trt:GetAudioEncoderConfigurationsResponse>");
constexpr const char kGetAudioSourceConfigurationStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioSourceConfigurationResponse>%-s</trt:GetAudioSourceConfigurationResponse>");
constexpr const char kGetCompatibleAudioSourceConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetCompatibleAudioSourceConfigurationsResponse>%-s</trt:GetCompatibleAudioSourceConfigurationsResponse>");
constexpr const char kGetAudioEncoderConfigurationStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioEncoderConfigurationResponse>%-s</trt:GetAudioEncoderConfigurationResponse>");
constexpr const char kGetCompatibleAudioEncoderConfigurationsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetCompatibleAudioEncoderConfigurationsResponse>%-s</trt:GetCompatibleAudioEncoderConfigurationsResponse>");
constexpr const char kGetAudioSourceConfigurationOptionsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioSourceConfigurationOptionsResponse><trt:Options>"
    "<tt:InputTokensAvailable>%s</tt:InputTokensAvailable></trt:Options></trt:GetAudioSourceConfigurationOptionsResponse>");
constexpr const char kGetAudioEncoderConfigurationOptionsStandard[] = MEDIA_STANDARD_DOCUMENT(
    "<trt:GetAudioEncoderConfigurationOptionsResponse><trt:Options>%-s</trt:Options>"
    "</trt:GetAudioEncoderConfigurationOptionsResponse>");
constexpr const char kAudioEncoderOptionStandard[] =
    "<tt:Options><tt:Encoding>%s</tt:Encoding><tt:BitrateList><tt:Items>%d</tt:Items></tt:BitrateList>"
    "<tt:SampleRateList><tt:Items>%d</tt:Items></tt:SampleRateList></tt:Options>";

bool printasclisted(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c) {
  return printascstandard(w, c, kConfigurationsElement);
}
bool printascsingle(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c) {
  return printascstandard(w, c, kConfigurationElement);
}
bool printaeclisted(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c) {
  return printaecstandard(w, c, kConfigurationsElement);
}
bool printaecsingle(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c) {
  return printaecstandard(w, c, kConfigurationElement);
}

constexpr const char kNoAudioSourceConfigurationDetail[] = "No such AudioSourceConfiguration on the NVT.";
constexpr const char kNoCompatibleAudioSourceConfigurationDetail[] =
    "No such CompatibleAudioSourceConfigurations on the NVT.";
constexpr const char kNoAudioEncoderConfigurationDetail[] = "No such AudioEncoderConfiguration on the NVT.";
constexpr const char kNoCompatibleAudioEncoderConfigurationDetail[] =
    "No such CompatibleAudioEncoderConfigurations on the NVT.";

// A single lookup: the named token (if any) with index 0; an empty token in
// the reply is the operation's fault, else one fragment in the document.
// The standard form prints with `printstandard` into `standard`.
template <typename Rec, std::size_t N, std::size_t M>
Outcome lookup(Request& r, const char* tokenname, int (*call)(Rec*), bool (*print)(soapxml::Writer&, Rec&),
               const char* notfound, const char (&tmpl)[N], bool (*printstandard)(soapxml::Writer&, Rec&),
               const char (&standard)[M]) {
  Rec rec{};
  readtext(r, tokenname, rec.token);
  r.work[0] = 0;
  call(&rec);
  if (rec.token[0] == 0) return failnoentity(r, notfound);
  soapxml::Writer fragment(r.work);
  const bool isstandard = cgi::standard(r);
  if (!(isstandard ? printstandard : print)(fragment, rec)) r.work[0] = 0;
  if (isstandard)
    soapxml::formatinto(r.response, sizeof r.response, standard, r.work);
  else
    soapxml::formatinto(r.response, sizeof r.response, tmpl, r.work);
  return Outcome::respond;
}

}  // namespace

Outcome GetAudioSources(Request& r) {
  ONVIF_AUDIO_SOURCE_S s{};
  KV_GetAudioSources(&s);
  const int channels = s.Channels;
  const char* token = fieldstr(s.token);
  if (cgi::standard(r))
    soapxml::formatinto(r.response, sizeof r.response, kGetAudioSourcesStandard, token, channels);
  else
    soapxml::formatinto(r.response, sizeof r.response, kGetAudioSourcesResponse, token, token, channels);
  return Outcome::respond;
}

Outcome GetAudioSourceConfigurations(Request& r) {
  if (cgi::standard(r))
    respondwithlist<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(r, kGetAudioSourceConfigurationsStandard,
                                                        KV_GetAudioSourceConfiguration, printasclisted);
  else
    respondwithlist<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(r, kGetAudioSourceConfigurationsResponse,
                                                        KV_GetAudioSourceConfiguration, printasc);
  return Outcome::respond;
}

Outcome GetAudioEncoderConfigurations(Request& r) {
  if (cgi::standard(r))
    respondwithlist<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(r, kGetAudioEncoderConfigurationsStandard,
                                                         KV_GetAudioEncoderConfiguration, printaeclisted);
  else
    respondwithlist<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(r, kGetAudioEncoderConfigurationsResponse,
                                                         KV_GetAudioEncoderConfiguration, printaec);
  return Outcome::respond;
}

Outcome GetAudioSourceConfiguration(Request& r) {
  return lookup(r, "ConfigurationToken", KV_GetAudioSourceConfiguration, printasc,
                kNoAudioSourceConfigurationDetail, kGetAudioSourceConfigurationResponse, printascsingle,
                kGetAudioSourceConfigurationStandard);
}

Outcome GetCompatibleAudioSourceConfigurations(Request& r) {
  return lookup(r, "ProfileToken", KV_GetAudioSourceConfiguration, printasc,
                kNoCompatibleAudioSourceConfigurationDetail, kGetCompatibleAudioSourceConfigurationsResponse,
                printasclisted, kGetCompatibleAudioSourceConfigurationsStandard);
}

Outcome GetAudioEncoderConfiguration(Request& r) {
  return lookup(r, "ConfigurationToken", KV_GetAudioEncoderConfiguration, printaec,
                kNoAudioEncoderConfigurationDetail, kGetAudioEncoderConfigurationResponse, printaecsingle,
                kGetAudioEncoderConfigurationStandard);
}

Outcome GetCompatibleAudioEncoderConfigurations(Request& r) {
  return lookup(r, "ReferenceToken", KV_GetAudioEncoderConfiguration, printaec,
                kNoCompatibleAudioEncoderConfigurationDetail, kGetCompatibleAudioEncoderConfigurationsResponse,
                printaeclisted, kGetCompatibleAudioEncoderConfigurationsStandard);
}

Outcome SetAudioSourceConfiguration(Request& r) {
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S rec{};
  readtext(r, "SourceToken", rec.SourceToken);
  readtext(r, "token", rec.token);
  readtext(r, "Name", rec.Name);
  rec.UseCount = readnumber(r, "UseCount");
  rec.ForcePersistence = readnumber(r, "ForcePersistence");
  KV_SetAudioSourceConfiguration(&rec);
  soapxml::copyfield(r.response, kSetAudioSourceConfigurationResponse);
  return Outcome::respond;
}

Outcome SetAudioEncoderConfiguration(Request& r) {
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S rec{};
  readtext(r, "token", rec.token);
  readtext(r, "Name", rec.Name);
  rec.UseCount = readnumber(r, "UseCount");
  readtext(r, "Encoding", rec.Encoding);
  rec.Bitrate = readnumber(r, "Bitrate");
  rec.SampleRate = readnumber(r, "SampleRate");
  readtext(r, "Type", rec.Multicast.Address.Type);
  readtext(r, "IPv4Address", rec.Multicast.Address.IPv4Address);
  readtext(r, "IPv6Address", rec.Multicast.Address.IPv6Address);
  rec.Multicast.Port = readnumber(r, "Port");
  readtext(r, "TTL", rec.Multicast.TTL);
  rec.Multicast.AutoStart = readnumber(r, "AutoStart");
  readtext(r, "SessionTimeout", rec.SessionTimeout);
  rec.ForcePersistence = readnumber(r, "ForcePersistence");
  KV_SetAudioEncoderConfiguration(&rec);
  soapxml::copyfield(r.response, kSetAudioEncoderConfigurationResponse);
  return Outcome::respond;
}

Outcome GetAudioSourceConfigurationOptions(Request& r) {
  ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S o{};
  readtext(r, "ConfigurationToken", o.ConfigurationToken);
  readtext(r, "ProfileToken", o.ProfileToken);
  KV_GetAudioSourceConfigurationOptions(&o);
  soapxml::formatinto(r.response, sizeof r.response,
                      cgi::standard(r) ? kGetAudioSourceConfigurationOptionsStandard
                                       : kGetAudioSourceConfigurationOptionsResponse,
                      fieldstr(o.InputTokensAvailable));
  return Outcome::respond;
}

Outcome GetAudioEncoderConfigurationOptions(Request& r) {
  ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S o{};
  readtext(r, "ConfigurationToken", o.ConfigurationToken);
  readtext(r, "ProfileToken", o.ProfileToken);
  KV_GetAudioEncoderConfigurationOptions(&o);
  const int bitrate = o.BitrateList, samplerate = o.SampleRateList;
  if (cgi::standard(r)) {
    const char* encoding = fieldstr(o.Encoding);
    r.work[0] = 0;
    if (*encoding != 0) soapxml::formatinto(r.work, sizeof r.work, kAudioEncoderOptionStandard, encoding, bitrate,
                                            samplerate);
    soapxml::formatinto(r.response, sizeof r.response, kGetAudioEncoderConfigurationOptionsStandard, r.work);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetAudioEncoderConfigurationOptionsResponse,
                      fieldstr(o.Encoding), bitrate, samplerate);
  return Outcome::respond;
}

}  // namespace media
