// The encoder configurations of the second media service, the
// configuration kinds and references of its requests, and its faults.
#include "services/media2/media2docs.h"

#include <cstring>

#include "cgi/faults.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "services/media/mediadocs.h"
#include "soapxml/xmlvalue.h"

namespace media2 {

using soapxml::fieldstr;

namespace {

struct KindName {
  std::string_view name;
  unsigned kinds;
};

constexpr KindName kKinds[] = {
    {"All", kAllKinds},       {"VideoSource", kVideoSource}, {"VideoEncoder", kVideoEncoder},
    {"AudioSource", kAudioSource}, {"AudioEncoder", kAudioEncoder}, {"PTZ", kPTZ},
    {"AudioOutput", 0},       {"AudioDecoder", 0},           {"Metadata", 0},
    {"Analytics", 0},         {"Receiver", 0},
};

// Video: GovLength and Profile as attributes of the configuration; the
// multicast group before Quality, as the schema orders them.
constexpr const char kVideoEncoderStart[] = "<%-s token=\"%s\"";
constexpr const char kVideoEncoderGov[] = " GovLength=\"%d\"";
constexpr const char kVideoEncoderProfile[] = " Profile=\"%s\"";
constexpr const char kVideoEncoderRest[] =
    "><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>%s</tt:Encoding>"
    "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>"
    "<tt:RateControl><tt:FrameRateLimit>%d</tt:FrameRateLimit><tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>";
#define MEDIA2_MULTICAST                                                                          \
  "<tt:Multicast><tt:Address><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address>"            \
  "<tt:IPv6Address>%s</tt:IPv6Address></tt:Address><tt:Port>%d</tt:Port><tt:TTL>%d</tt:TTL>"      \
  "<tt:AutoStart>%s</tt:AutoStart></tt:Multicast>"
constexpr const char kVideoEncoderEnd[] = MEDIA2_MULTICAST "<tt:Quality>%d</tt:Quality></%-s>";

constexpr const char kAudioEncoderElement[] =
    "<%-s token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>%s</tt:Encoding>"
    MEDIA2_MULTICAST "<tt:Bitrate>%d</tt:Bitrate><tt:SampleRate>%d</tt:SampleRate></%-s>";

struct AudioName {
  const char* daemon;
  const char* service;
};
constexpr AudioName kAudioNames[] = {{"G711", "PCMU"}, {"G726", "G726"}, {"AAC", "MP4A-LATM"}};


}  // namespace

void respondempty(cgi::Request& r, const char* element) {
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, MEDIA2_BODY("<%s/>"), element);
}

unsigned kindof(std::string_view type) {
  for (const KindName& k : kKinds)
    if (k.name == type) return k.kinds;
  return kUnknownKind;
}

bool nextelement(const cgi::Request& r, std::string_view name, std::size_t* at, char* out, std::size_t capacity) {
  const std::string_view text(r.text, strnlen(r.text, sizeof r.text));
  char prefix[soapxml::kXmlMaxName + 1];
  const int plen = soapxml::findnsprefix(text, name, prefix, sizeof prefix);
  char qname[2 * soapxml::kXmlMaxName + 2];
  std::size_t qlen = 0;
  if (plen > 0) {
    std::memcpy(qname, prefix, static_cast<std::size_t>(plen));
    qlen = static_cast<std::size_t>(plen);
    qname[qlen++] = ':';
  }
  if (name.size() > soapxml::kXmlMaxName) return false;
  name.copy(qname + qlen, name.size());
  qlen += name.size();
  const std::string_view q(qname, qlen);
  for (std::size_t pos = text.find('<', *at); pos != std::string_view::npos; pos = text.find('<', pos + 1)) {
    if (text.compare(pos + 1, q.size(), q) != 0) continue;
    const std::size_t after = pos + 1 + q.size();
    if (after >= text.size()) return false;
    const char c = text[after];
    if (c != '>' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/') continue;
    const std::size_t gt = text.find('>', after);
    if (gt == std::string_view::npos) return false;
    if (text[gt - 1] == '/') {  // an empty element
      *at = gt + 1;
      if (capacity > 0) out[0] = 0;
      return capacity > 0;
    }
    // The closing tag: "</" qname ">".
    std::size_t close = gt + 1;
    for (;;) {
      close = text.find("</", close);
      if (close == std::string_view::npos) return false;
      if (text.compare(close + 2, q.size(), q) == 0 && close + 2 + q.size() < text.size() &&
          text[close + 2 + q.size()] == '>')
        break;
      close += 2;
    }
    const std::size_t length = close - (gt + 1);
    *at = close + 2 + q.size() + 1;
    if (length + 1 > capacity) return false;
    std::memcpy(out, text.data() + gt + 1, length);
    out[length] = 0;
    return true;
  }
  return false;
}

bool nextconfiguration(cgi::Request& r, std::size_t* at, ConfigurationRef* ref) {
  *ref = ConfigurationRef{};
  if (!nextelement(r, "Configuration", at, r.scratch, sizeof r.scratch)) return false;
  char value[cgi::kValueSize];
  if (soapxml::getxmlvalue(r.scratch, nullptr, "Type", value, static_cast<int>(sizeof value)) > 0)
    ref->kind = kindof(value);
  else
    ref->kind = kUnknownKind;
  if (soapxml::getxmlvalue(r.scratch, nullptr, "Token", r.valuebuf, static_cast<int>(sizeof r.valuebuf)) > 0) {
    ref->refused = !cgi::admittext(r);
    if (!ref->refused) soapxml::copyfield(ref->token, r.valuebuf);
  }
  return true;
}

std::string_view filtertoken(cgi::Request& r) {
  r.smallscratch[0] = 0;
  if (cgi::readvalue(r, "ConfigurationToken") > 0 || cgi::readvalue(r, "ProfileToken") > 0) {
    if (!cgi::admittext(r)) return {};
    soapxml::copyfield(r.smallscratch, r.valuebuf);
  }
  return soapxml::fieldtext(r.smallscratch);
}

void readint(cgi::Request& r, const char* name, std::int32_t& field, const char* path) {
  if (cgi::readvalue(r, name, path) > 0) field = cgi::floattoint(r.valuebuf);
}

void readflag(cgi::Request& r, const char* name, std::int32_t& field, const char* path) {
  if (cgi::readvalue(r, name, path) > 0)
    field = std::strcmp(r.valuebuf, "true") == 0 || std::strcmp(r.valuebuf, "1") == 0 ? 1 : 0;
}

std::int32_t* govlength(ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) {
  const std::string_view encoding = soapxml::fieldtext(c.Encoding);
  if (encoding == "H264" || encoding == "H265") return &c.H264.GovLength;
  if (encoding == "MPEG4") return &c.MPEG4.GovLength;
  return nullptr;
}

char* encoderprofile(ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, std::size_t* width) {
  const std::string_view encoding = soapxml::fieldtext(c.Encoding);
  if (encoding == "H264" || encoding == "H265") {
    *width = sizeof c.H264.H264Profile;
    return c.H264.H264Profile;
  }
  if (encoding == "MPEG4") {
    *width = sizeof c.MPEG4.Mpeg4Profile;
    return c.MPEG4.Mpeg4Profile;
  }
  *width = 0;
  return nullptr;
}

bool printvideoencoder(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount, width = c.Resolution.Width, height = c.Resolution.Height;
  const int framerate = c.RateControl.FrameRateLimit, bitrate = c.RateControl.BitrateLimit, quality = c.Quality;
  const int port = c.Multicast.Port;
  const int ttl = cgi::atoisat(fieldstr(c.Multicast.TTL));
  const std::int32_t* gov = govlength(c);
  std::size_t profilewidth = 0;
  const char* profile = encoderprofile(c, &profilewidth);
  std::size_t profilelength = profile != nullptr ? strnlen(profile, profilewidth - 1) : 0;
  char profiletext[sizeof c.H264.H264Profile];
  if (profile != nullptr) {
    std::memcpy(profiletext, profile, profilelength);
    profiletext[profilelength] = 0;
  }
  const int govvalue = gov != nullptr ? *gov : 0;
  return w.print<kVideoEncoderStart>(element, fieldstr(c.token)) &&
         (gov == nullptr || w.print<kVideoEncoderGov>(govvalue)) &&
         (profilelength == 0 || w.print<kVideoEncoderProfile>(static_cast<const char*>(profiletext))) &&
         w.print<kVideoEncoderRest>(fieldstr(c.Name), usecount,
                                    media::ornone(c.Encoding, media::kNeutralVideoEncoding), width, height,
                                    framerate, bitrate) &&
         w.print<kVideoEncoderEnd>(media::ornone(c.Multicast.Address.Type, media::kNeutralAddressType),
                                   fieldstr(c.Multicast.Address.IPv4Address),
                                   fieldstr(c.Multicast.Address.IPv6Address), port, ttl,
                                   c.Multicast.AutoStart != 0 ? "true" : "false", quality, element);
}

const char* audioencoding(const char* daemonname) {
  if (*daemonname == 0) return kAudioNames[0].service;
  for (const AudioName& n : kAudioNames)
    if (std::strcmp(n.daemon, daemonname) == 0) return n.service;
  return daemonname;
}

const char* daemonaudioencoding(const char* servicename) {
  for (const AudioName& n : kAudioNames)
    if (std::strcmp(n.service, servicename) == 0) return n.daemon;
  return servicename;
}

bool printaudioencoder(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount, bitrate = c.Bitrate, samplerate = c.SampleRate, port = c.Multicast.Port;
  const int ttl = cgi::atoisat(fieldstr(c.Multicast.TTL));
  return w.print<kAudioEncoderElement>(element, fieldstr(c.token), fieldstr(c.Name), usecount,
                                audioencoding(fieldstr(c.Encoding)),
                                media::ornone(c.Multicast.Address.Type, media::kNeutralAddressType),
                                fieldstr(c.Multicast.Address.IPv4Address), fieldstr(c.Multicast.Address.IPv6Address),
                                port, ttl, c.Multicast.AutoStart != 0 ? "true" : "false", bitrate, samplerate,
                                element);
}

}  // namespace media2
