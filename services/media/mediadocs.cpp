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

}  // namespace

bool printvsc(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c, VscElement element) {
  const int usecount = c.UseCount;
  const int x = c.Bounds.x, y = c.Bounds.y, width = c.Bounds.width, height = c.Bounds.height;
  if (element == VscElement::profile)
    return w.printf(kVscProfile, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken), x, y,
                    width, height);
  return w.printf(kVscConfigurations, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken), x,
                  y, width, height);
}

bool printasc(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c) {
  const int usecount = c.UseCount;
  return w.printf(kAsc, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.SourceToken));
}

bool printvec(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, VecElement element) {
  const int usecount = c.UseCount;
  const int width = c.Resolution.Width, height = c.Resolution.Height, quality = c.Quality;
  const int framerate = c.RateControl.FrameRateLimit, interval = c.RateControl.EncodingInterval,
            bitrate = c.RateControl.BitrateLimit;
  const int mpeg4gov = c.MPEG4.GovLength, h264gov = c.H264.GovLength;
  const int port = c.Multicast.Port, autostart = c.Multicast.AutoStart;
  if (element == VecElement::configuration)
    return w.printf(kVecConfiguration, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.Encoding), width,
                    height, quality, framerate, interval, bitrate, mpeg4gov, fieldstr(c.MPEG4.Mpeg4Profile), h264gov,
                    fieldstr(c.H264.H264Profile), fieldstr(c.Multicast.Address.Type),
                    fieldstr(c.Multicast.Address.IPv4Address), fieldstr(c.Multicast.Address.IPv6Address), port,
                    fieldstr(c.Multicast.TTL), autostart, fieldstr(c.SessionTimeout));
  return w.printf(kVecSingle, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.Encoding), width, height,
                  quality, framerate, interval, bitrate, mpeg4gov, fieldstr(c.MPEG4.Mpeg4Profile), h264gov,
                  fieldstr(c.H264.H264Profile), fieldstr(c.Multicast.Address.Type),
                  fieldstr(c.Multicast.Address.IPv4Address), fieldstr(c.Multicast.Address.IPv6Address), port,
                  fieldstr(c.Multicast.TTL), autostart, fieldstr(c.SessionTimeout));
}

bool printaec(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c) {
  const int usecount = c.UseCount, bitrate = c.Bitrate, samplerate = c.SampleRate;
  const int port = c.Multicast.Port, autostart = c.Multicast.AutoStart;
  return w.printf(kAec, fieldstr(c.token), fieldstr(c.Name), usecount, fieldstr(c.Encoding), bitrate, samplerate,
                  fieldstr(c.Multicast.Address.Type), fieldstr(c.Multicast.Address.IPv4Address),
                  fieldstr(c.Multicast.Address.IPv6Address), port, fieldstr(c.Multicast.TTL), autostart,
                  fieldstr(c.SessionTimeout));
}

}  // namespace media
