// The configuration fragments shared by the profile documents, the lists and
// the single answers, and the request number reader.
#include "services/media/mediadocs.h"

#include "cgi/intake.h"

namespace media {

using soapxml::fieldstr;

int readnumber(cgi::Request& r, const char* name, const char* path) {
  if (cgi::readvalue(r, name, path) < 1) return 0;
  return cgi::atoisat(r.valuebuf);
}

namespace {

constexpr const char kVscProfile[] =
    "<tt:VideoSourceConfiguration token=\"%s\">" MEDIA_VSC_CONTENT "</tt:VideoSourceConfiguration>";
constexpr const char kVscConfigurations[] =
    "<trt:Configurations token=\"%s\">" MEDIA_VSC_CONTENT "</trt:Configurations>";

constexpr const char kAsc[] =
    "<tt:AudioSourceConfiguration token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>"
    "<tt:SourceToken>%s</tt:SourceToken></tt:AudioSourceConfiguration>";

constexpr const char kVecConfiguration[] =
    "<tt:VideoEncoderConfiguration token=\"%s\">" MEDIA_VEC_CONTENT "</tt:VideoEncoderConfiguration>";
constexpr const char kVecSingle[] = "<trt:Configuration token=\"%s\">" MEDIA_VEC_CONTENT "</trt:Configuration>";

constexpr const char kAec[] =
    "<tt:AudioEncoderConfiguration token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>"
    "<tt:Encoding>%s</tt:Encoding><tt:Bitrate>%d</tt:Bitrate><tt:SampleRate>%d</tt:SampleRate>" MEDIA_MULTICAST
    "<tt:SessionTimeout>%s</tt:SessionTimeout></tt:AudioEncoderConfiguration>";

// The standard form.
constexpr const char kVscStandard[] =
    "<%-s token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:SourceToken>%s</tt:SourceToken>"
    "<tt:Bounds x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/></%-s>";
constexpr const char kAscStandard[] =
    "<%-s token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>"
    "<tt:SourceToken>%s</tt:SourceToken></%-s>";
constexpr const char kVecStandardStart[] =
    "<%-s token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>%s</tt:Encoding>"
    "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>"
    "<tt:Quality>%d</tt:Quality><tt:RateControl><tt:FrameRateLimit>%d</tt:FrameRateLimit>"
    "<tt:EncodingInterval>%d</tt:EncodingInterval><tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>";
constexpr const char kMpeg4Standard[] =
    "<tt:MPEG4><tt:GovLength>%d</tt:GovLength><tt:Mpeg4Profile>%s</tt:Mpeg4Profile></tt:MPEG4>";
constexpr const char kH264Standard[] =
    "<tt:H264><tt:GovLength>%d</tt:GovLength><tt:H264Profile>%s</tt:H264Profile></tt:H264>";
constexpr const char kAecStandardStart[] =
    "<%-s token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>%s</tt:Encoding>"
    "<tt:Bitrate>%d</tt:Bitrate><tt:SampleRate>%d</tt:SampleRate>";
constexpr const char kMulticastStandardEnd[] =
    "<tt:Multicast><tt:Address><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address>"
    "<tt:IPv6Address>%s</tt:IPv6Address></tt:Address><tt:Port>%d</tt:Port><tt:TTL>%s</tt:TTL>"
    "<tt:AutoStart>%s</tt:AutoStart></tt:Multicast><tt:SessionTimeout>%s</tt:SessionTimeout></%-s>";

// The multicast group and the session timeout, which end both encoder
// configurations, and the configuration's end tag.
template <typename Rec>
bool multicastend(soapxml::Writer& w, Rec& c, const char* element) {
  const int port = c.Multicast.Port;
  return w.print<kMulticastStandardEnd>(ornone(c.Multicast.Address.Type, kNeutralAddressType),
                  fieldstr(c.Multicast.Address.IPv4Address), fieldstr(c.Multicast.Address.IPv6Address), port,
                  ornone(c.Multicast.TTL, kNeutralTtl), c.Multicast.AutoStart != 0 ? "true" : "false",
                  ornone(c.SessionTimeout, kNeutralDuration), element);
}

}  // namespace

bool printvscstandard(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount;
  const int x = c.Bounds.x, y = c.Bounds.y, width = c.Bounds.width, height = c.Bounds.height;
  return w.print<kVscStandard>(element, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken), x,
                  y, width, height, element);
}

bool printascstandard(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount;
  return w.print<kAscStandard>(element, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken),
                  element);
}

bool describable(ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) { return soapxml::fieldtext(c.Encoding) != "H265"; }

bool printvecstandard(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount;
  const int width = c.Resolution.Width, height = c.Resolution.Height, quality = c.Quality;
  const int framerate = c.RateControl.FrameRateLimit, interval = c.RateControl.EncodingInterval,
            bitrate = c.RateControl.BitrateLimit;
  const int mpeg4gov = c.MPEG4.GovLength, h264gov = c.H264.GovLength;
  const char* mpeg4 = fieldstr(c.MPEG4.Mpeg4Profile);
  const char* h264 = fieldstr(c.H264.H264Profile);
  return w.print<kVecStandardStart>(element, fieldstr(c.token), fieldstr(c.Name), usecount,
                  describable(c) ? ornone(c.Encoding, kNeutralVideoEncoding) : kNeutralVideoEncoding, width,
                  height, quality, framerate, interval,
                  bitrate) &&
         (*mpeg4 == 0 || w.print<kMpeg4Standard>(mpeg4gov, mpeg4)) &&
         (*h264 == 0 || w.print<kH264Standard>(h264gov, h264)) && multicastend(w, c, element);
}

bool printaecstandard(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c, const char* element) {
  const int usecount = c.UseCount, bitrate = c.Bitrate, samplerate = c.SampleRate;
  return w.print<kAecStandardStart>(element, fieldstr(c.token), fieldstr(c.Name), usecount,
                  ornone(c.Encoding, kNeutralAudioEncoding), bitrate, samplerate) &&
         multicastend(w, c, element);
}

bool printvsc(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c, VscElement element) {
  const int usecount = c.UseCount;
  const int x = c.Bounds.x, y = c.Bounds.y, width = c.Bounds.width, height = c.Bounds.height;
  if (element == VscElement::profile)
    return w.print<kVscProfile>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken), x, y,
                    width, height);
  return w.print<kVscConfigurations>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken), x,
                  y, width, height);
}

bool printasc(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c) {
  const int usecount = c.UseCount;
  return w.print<kAsc>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken));
}

bool printvec(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, VecElement element) {
  const int usecount = c.UseCount;
  const int width = c.Resolution.Width, height = c.Resolution.Height, quality = c.Quality;
  const int framerate = c.RateControl.FrameRateLimit, interval = c.RateControl.EncodingInterval,
            bitrate = c.RateControl.BitrateLimit;
  const int mpeg4gov = c.MPEG4.GovLength, h264gov = c.H264.GovLength;
  const int port = c.Multicast.Port, autostart = c.Multicast.AutoStart;
  if (element == VecElement::configuration)
    return w.print<kVecConfiguration>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.Encoding), width,
                    height, quality, framerate, interval, bitrate, mpeg4gov, fieldstr(c.MPEG4.Mpeg4Profile), h264gov,
                    fieldstr(c.H264.H264Profile), fieldstr(c.Multicast.Address.Type),
                    fieldstr(c.Multicast.Address.IPv4Address), fieldstr(c.Multicast.Address.IPv6Address), port,
                    fieldstr(c.Multicast.TTL), autostart, fieldstr(c.SessionTimeout));
  return w.print<kVecSingle>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.Encoding), width, height,
                  quality, framerate, interval, bitrate, mpeg4gov, fieldstr(c.MPEG4.Mpeg4Profile), h264gov,
                  fieldstr(c.H264.H264Profile), fieldstr(c.Multicast.Address.Type),
                  fieldstr(c.Multicast.Address.IPv4Address), fieldstr(c.Multicast.Address.IPv6Address), port,
                  fieldstr(c.Multicast.TTL), autostart, fieldstr(c.SessionTimeout));
}

bool printaec(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c) {
  const int usecount = c.UseCount, bitrate = c.Bitrate, samplerate = c.SampleRate;
  const int port = c.Multicast.Port, autostart = c.Multicast.AutoStart;
  return w.print<kAec>(fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.Encoding), bitrate, samplerate,
                  fieldstr(c.Multicast.Address.Type), fieldstr(c.Multicast.Address.IPv4Address),
                  fieldstr(c.Multicast.Address.IPv6Address), port, fieldstr(c.Multicast.TTL), autostart,
                  fieldstr(c.SessionTimeout));
}

}  // namespace media
