// Video source and video encoder configurations, their options, and the
// encoder instances of a video source configuration.
//
// The daemon has no call for the encoders' options: they are what its
// encoder configurations hold, one options element per encoding, each with
// the resolutions, the quality and bit-rate spans, the GOP lengths, frame
// rates and profiles of the configurations of that encoding.
#include <cstring>

#include "cgi/intake.h"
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

constexpr const char kGetVideoSourceConfigurationsResponse[] =
    MEDIA2_BODY("<tr2:GetVideoSourceConfigurationsResponse>%-s</tr2:GetVideoSourceConfigurationsResponse>");
constexpr const char kGetVideoEncoderConfigurationsResponse[] =
    MEDIA2_BODY("<tr2:GetVideoEncoderConfigurationsResponse>%-s</tr2:GetVideoEncoderConfigurationsResponse>");
constexpr const char kSetVideoSourceConfigurationResponse[] = "tr2:SetVideoSourceConfigurationResponse";
constexpr const char kSetVideoEncoderConfigurationResponse[] =
    "tr2:SetVideoEncoderConfigurationResponse";

#define MIN_MAX(element) "<tt:" element "><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:" element ">"
constexpr const char kGetVideoSourceConfigurationOptionsResponse[] = MEDIA2_BODY(
    "<tr2:GetVideoSourceConfigurationOptionsResponse><tr2:Options><tt:BoundsRange>" MIN_MAX("XRange")
        MIN_MAX("YRange") MIN_MAX("WidthRange") MIN_MAX("HeightRange")
    "</tt:BoundsRange><tt:VideoSourceTokensAvailable>%s</tt:VideoSourceTokensAvailable></tr2:Options>"
    "</tr2:GetVideoSourceConfigurationOptionsResponse>");

constexpr const char kGetVideoEncoderConfigurationOptionsResponse[] = MEDIA2_BODY(
    "<tr2:GetVideoEncoderConfigurationOptionsResponse>%-s</tr2:GetVideoEncoderConfigurationOptionsResponse>");
constexpr const char kOptionsStart[] = "<tr2:Options";
constexpr const char kOptionsGov[] = " GovLengthRange=\"%d %d\"";
constexpr const char kOptionsListStart[] = " %-s=\"";
constexpr const char kOptionsNumber[] = "%s%d";
constexpr const char kOptionsText[] = "%s%s";
constexpr const char kOptionsListEnd[] = "\"";
constexpr const char kOptionsEncoding[] =
    "><tt:Encoding>%s</tt:Encoding><tt:QualityRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:QualityRange>";
constexpr const char kOptionsResolution[] =
    "<tt:ResolutionsAvailable><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:ResolutionsAvailable>";
constexpr const char kOptionsEnd[] =
    "<tt:BitrateRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:BitrateRange></tr2:Options>";

constexpr const char kGetVideoEncoderInstancesResponse[] = MEDIA2_BODY(
    "<tr2:GetVideoEncoderInstancesResponse><tr2:Info>%-s<tr2:Total>%d</tr2:Total></tr2:Info>"
    "</tr2:GetVideoEncoderInstancesResponse>");
constexpr const char kCodec[] = "<tr2:Codec><tr2:Encoding>%s</tr2:Encoding><tr2:Number>%d</tr2:Number></tr2:Codec>";

// What the configurations of one encoding hold.
constexpr int kMaxEncodings = 4;
constexpr int kMaxValues = 8;
struct Encoding {
  char name[sizeof(ONVIF_VIDEO_ENCODER_CONFIGURATION_S::Encoding)];
  int count;
  int qualitymin, qualitymax, bitratemin, bitratemax, govmin, govmax;
  bool gov;
  int resolutions[kMaxValues][2];
  int nresolutions;
  int framerates[kMaxValues];
  int nframerates;
  char profiles[kMaxValues][sizeof(ONVIF_VIDEO_ENCODER_CONFIGURATION_S::H264.H264Profile)];
  int nprofiles;
};
struct Encodings {
  Encoding e[kMaxEncodings];
  int n;
  int total;
};

void addnumber(int* values, int* n, int v) {
  for (int i = 0; i < *n; ++i)
    if (values[i] == v) return;
  if (*n < kMaxValues) values[(*n)++] = v;
}

// The daemon's encoder configurations (those that fit `token`, a
// configuration's or a profile's token, when it is given), by encoding.
void collect(std::string_view token, Encodings* all) {
  std::memset(all, 0, sizeof *all);
  for (int index = 0; index < cgi::kMaxListEntries; ++index) {
    ONVIF_VIDEO_ENCODER_CONFIGURATION_S c{};
    soapxml::copyfield(c.token, token);
    c.UseCount = index;
    KV_GetVideoEncoderConfigurations(&c);
    if (c.token[0] == 0) break;
    ++all->total;
    const char* name = media::ornone(c.Encoding, media::kNeutralVideoEncoding);
    Encoding* e = nullptr;
    for (int i = 0; i < all->n && e == nullptr; ++i)
      if (std::strcmp(all->e[i].name, name) == 0) e = &all->e[i];
    if (e == nullptr) {
      if (all->n == kMaxEncodings) continue;
      e = &all->e[all->n++];
      soapxml::copyfield(e->name, name);
      e->qualitymin = e->qualitymax = c.Quality;
      e->bitratemin = e->bitratemax = c.RateControl.BitrateLimit;
    }
    ++e->count;
    if (c.Quality < e->qualitymin) e->qualitymin = c.Quality;
    if (c.Quality > e->qualitymax) e->qualitymax = c.Quality;
    if (c.RateControl.BitrateLimit < e->bitratemin) e->bitratemin = c.RateControl.BitrateLimit;
    if (c.RateControl.BitrateLimit > e->bitratemax) e->bitratemax = c.RateControl.BitrateLimit;
    if (const std::int32_t* gov = govlength(c)) {
      if (!e->gov || *gov < e->govmin) e->govmin = *gov;
      if (!e->gov || *gov > e->govmax) e->govmax = *gov;
      e->gov = true;
    }
    bool known = false;
    for (int i = 0; i < e->nresolutions; ++i)
      known = known || (e->resolutions[i][0] == c.Resolution.Width && e->resolutions[i][1] == c.Resolution.Height);
    if (!known && e->nresolutions < kMaxValues) {
      e->resolutions[e->nresolutions][0] = c.Resolution.Width;
      e->resolutions[e->nresolutions][1] = c.Resolution.Height;
      ++e->nresolutions;
    }
    addnumber(e->framerates, &e->nframerates, c.RateControl.FrameRateLimit);
    std::size_t width = 0;
    if (const char* profile = encoderprofile(c, &width)) {
      const std::string_view text(profile, strnlen(profile, width - 1));
      bool listed = text.empty();
      for (int i = 0; i < e->nprofiles && !listed; ++i) listed = text == e->profiles[i];
      if (!listed && e->nprofiles < kMaxValues) soapxml::copyfield(e->profiles[e->nprofiles++], text);
    }
  }
}

bool printoptions(soapxml::Writer& w, Encoding& e) {
  bool ok = w.put(kOptionsStart) && (!e.gov || w.print<kOptionsGov>(e.govmin, e.govmax));
  if (ok && e.nframerates > 0) {
    ok = w.print<kOptionsListStart>("FrameRatesSupported");
    for (int i = 0; ok && i < e.nframerates; ++i) ok = w.print<kOptionsNumber>(i == 0 ? "" : " ", e.framerates[i]);
    ok = ok && w.put(kOptionsListEnd);
  }
  if (ok && e.nprofiles > 0) {
    ok = w.print<kOptionsListStart>("ProfilesSupported");
    for (int i = 0; ok && i < e.nprofiles; ++i)
      ok = w.print<kOptionsText>(i == 0 ? "" : " ", static_cast<const char*>(e.profiles[i]));
    ok = ok && w.put(kOptionsListEnd);
  }
  ok = ok && w.print<kOptionsEncoding>(static_cast<const char*>(e.name), e.qualitymin, e.qualitymax);
  for (int i = 0; ok && i < e.nresolutions; ++i)
    ok = w.print<kOptionsResolution>(e.resolutions[i][0], e.resolutions[i][1]);
  return ok && w.print<kOptionsEnd>(e.bitratemin, e.bitratemax);
}

bool printvscentry(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c) {
  return media::printvscstandard(w, c, "tr2:Configurations");
}
bool printvecentry(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c) {
  return printvideoencoder(w, c, "tr2:Configurations");
}

}  // namespace

Outcome GetVideoSourceConfigurations(Request& r) {
  media::respondwithlist<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(r, kGetVideoSourceConfigurationsResponse,
                                                             KV_GetVideoSourceConfiguration, printvscentry,
                                                             filtertoken(r), kMedia2Head);
  return Outcome::respond;
}

// The configuration as the daemon has it, with what the request changes.
Outcome SetVideoSourceConfiguration(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_S c{};
  if (!readconfigurationtoken(r, c.token)) return failnoconfiguration(r);
  KV_GetVideoSourceConfiguration(&c);
  if (c.SourceToken[0] == 0) return failnoconfiguration(r);
  media::readtext(r, "Name", c.Name);
  media::readtext(r, "SourceToken", c.SourceToken);
  readint(r, "x", c.Bounds.x);
  readint(r, "y", c.Bounds.y);
  readint(r, "width", c.Bounds.width);
  readint(r, "height", c.Bounds.height);
  c.UseCount = 0;
  KV_SetVideoSourceConfiguration(&c);
  respondempty(r, kSetVideoSourceConfigurationResponse);
  return Outcome::respond;
}

Outcome GetVideoSourceConfigurationOptions(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S o{};
  media::readtext(r, "ConfigurationToken", o.ConfigurationToken);
  media::readtext(r, "ProfileToken", o.ProfileToken);
  KV_GetVideoSourceConfigurationOptions(&o);
  const int xmin = o.BoundsRange.XRange.Min, xmax = o.BoundsRange.XRange.Max;
  const int ymin = o.BoundsRange.YRange.Min, ymax = o.BoundsRange.YRange.Max;
  const int wmin = o.BoundsRange.WidthRange.Min, wmax = o.BoundsRange.WidthRange.Max;
  const int hmin = o.BoundsRange.HeightRange.Min, hmax = o.BoundsRange.HeightRange.Max;
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetVideoSourceConfigurationOptionsResponse, xmin, xmax, ymin,
                      ymax, wmin, wmax, hmin, hmax, fieldstr(o.VideoSourceTokensAvailable));
  return Outcome::respond;
}

Outcome GetVideoEncoderConfigurations(Request& r) {
  media::respondwithlist<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(r, kGetVideoEncoderConfigurationsResponse,
                                                              KV_GetVideoEncoderConfigurations, printvecentry,
                                                              filtertoken(r), kMedia2Head);
  return Outcome::respond;
}

// The configuration as the daemon has it, with what the request changes;
// what this service does not convey (the encoding interval, the session
// timeout, the groups of other encodings) stays as it is.
Outcome SetVideoEncoderConfiguration(Request& r) {
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S c{};
  if (!readconfigurationtoken(r, c.token)) return failnoconfiguration(r);
  KV_GetVideoEncoderConfigurations(&c);
  if (c.token[0] == 0) return failnoconfiguration(r);
  media::readtext(r, "Name", c.Name);
  media::readtext(r, "Encoding", c.Encoding);
  readint(r, "Width", c.Resolution.Width);
  readint(r, "Height", c.Resolution.Height);
  readint(r, "FrameRateLimit", c.RateControl.FrameRateLimit);
  readint(r, "BitrateLimit", c.RateControl.BitrateLimit);
  readint(r, "Quality", c.Quality);
  if (std::int32_t* gov = govlength(c))
    if (cgi::readattribute(r, nullptr, "Configuration", "GovLength") > 0) *gov = cgi::atoisat(r.valuebuf);
  std::size_t width = 0;
  if (char* profile = encoderprofile(c, &width))
    if (cgi::readattribute(r, nullptr, "Configuration", "Profile") > 0 && cgi::admittext(r))
      soapxml::copyfield(profile, width, r.valuebuf);
  media::readtext(r, "Type", c.Multicast.Address.Type, "/Multicast/");
  media::readtext(r, "IPv4Address", c.Multicast.Address.IPv4Address, "/Multicast/");
  media::readtext(r, "IPv6Address", c.Multicast.Address.IPv6Address, "/Multicast/");
  readint(r, "Port", c.Multicast.Port, "/Multicast/");
  media::readtext(r, "TTL", c.Multicast.TTL, "/Multicast/");
  readflag(r, "AutoStart", c.Multicast.AutoStart, "/Multicast/");
  c.UseCount = 0;
  KV_SetVideoEncoderConfiguration(&c);
  respondempty(r, kSetVideoEncoderConfigurationResponse);
  return Outcome::respond;
}

Outcome GetVideoEncoderConfigurationOptions(Request& r) {
  Encodings all;
  collect(filtertoken(r), &all);
  r.work[0] = 0;
  soapxml::Writer list(r.work, cgi::kResponseSize - sizeof kGetVideoEncoderConfigurationOptionsResponse -
                                    sizeof kMedia2Head);
  for (int i = 0; i < all.n; ++i) {
    r.fragment[0] = 0;
    soapxml::Writer entry(r.fragment);
    if (!printoptions(entry, all.e[i]) || !list.put(entry.data())) break;
  }
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetVideoEncoderConfigurationOptionsResponse, r.work);
  return Outcome::respond;
}

// Every encoder configuration of the daemon can run on the video source
// configuration: Total is their number, each codec's Number the number of
// those of its encoding.
Outcome GetVideoEncoderInstances(Request& r) {
  ONVIF_VIDEO_SOURCE_CONFIGURATION_S source{};
  if (!media::readtext(r, "ConfigurationToken", source.token)) return failnoconfiguration(r);
  KV_GetVideoSourceConfiguration(&source);
  if (source.SourceToken[0] == 0) return failnoconfiguration(r);
  Encodings all;
  collect({}, &all);
  r.fragment[0] = 0;
  soapxml::Writer codecs(r.fragment);
  for (int i = 0; i < all.n; ++i) codecs.print<kCodec>(static_cast<const char*>(all.e[i].name), all.e[i].count);
  soapxml::formatdocument(r.response, sizeof r.response, kMedia2Head, kGetVideoEncoderInstancesResponse, r.fragment, all.total);
  return Outcome::respond;
}

}  // namespace media2
