// What the media handlers share: the configuration fragments (also the
// pieces of a profile), the fault texts, request readers and list fetching.
//
// Every media document is one line; the media envelope declares soap, trt,
// tds, xs (bound like tt) and tt.  Received texts are printed as stored,
// cut at their field's width less one.
#pragma once

#include <cstddef>
#include <string_view>

#include "cgi/faults.h"
#include "cgi/params.h"
#include "cgi/request.h"
#include "records/media.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media {

// ---- fault texts ---------------------------------------------------------------

inline constexpr const char kNoProfileReason[] = "Invalid NoProfile";
inline constexpr const char kNoProfileDetail[] = "The media profile does not exist.";
inline constexpr const char kNoEntityReason[] = "Invalid NoEntity";

// Missing values of CreateProfile and of the Add operations (which name
// CreateProfile too).  Reason and detail end with a blank.
inline constexpr const char kMissingNameReason[] = "InvalidArgs CreateProfile Name ";
inline constexpr const char kMissingNameDetail[] = "missing argument CreateProfile Name ";
inline constexpr const char kMissingTokenReason[] = "InvalidArgs CreateProfile Token ";
inline constexpr const char kMissingTokenDetail[] = "missing argument CreateProfile Token ";

inline cgi::Outcome failnoprofile(cgi::Request& r) {
  return cgi::fault3(r, cgi::standardfault::kNoProfile, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoProfile,
                     kNoProfileReason, kNoProfileDetail);
}
inline cgi::Outcome failnoentity(cgi::Request& r, const char* detail) {
  return cgi::fault3(r, cgi::standardfault::kNoConfig, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoEntity,
                     kNoEntityReason, detail);
}

// ---- request values --------------------------------------------------------------

// Copies the value, when present, into a text field (cut to the field).
// Returns whether it was present.
template <std::size_t N>
inline bool readtext(cgi::Request& r, const char* name, char (&field)[N], const char* path = nullptr) {
  if (cgi::readvalue(r, name, path) < 1) return false;
  cgi::storetext(r, field);
  return true;
}

// The value as a number (atoi semantics), 0 when it is missing.
int readnumber(cgi::Request& r, const char* name, const char* path = nullptr);

// ---- documents -------------------------------------------------------------------

// A whole media document around its response element, and one whose
// response element is empty.
#define MEDIA_DOCUMENT(content) ENVELOPE_MEDIA SOAP_BODY_START content SOAP_END CRLF
#define MEDIA_EMPTY(element) MEDIA_DOCUMENT("<" element "></" element ">")
// The standard form's media document: trt and tt only.
#define MEDIA_STANDARD_DOCUMENT(content) ENVELOPE_TRT_TT SOAP_BODY_START content SOAP_END CRLF

// ---- fragments -------------------------------------------------------------------

// The multicast group of both encoder configurations: Port before TTL and
// AutoStart, whereas the record keeps AutoStart before Port.
#define MEDIA_MULTICAST                                                                          \
  "<tt:Multicast><tt:Address><tt:Type>%s</tt:Type><tt:IPv4Address>%s</tt:IPv4Address>"           \
  "<tt:IPv6Address>%s</tt:IPv6Address></tt:Address><tt:Port>%d</tt:Port><tt:TTL>%s</tt:TTL>"     \
  "<tt:AutoStart>%d</tt:AutoStart></tt:Multicast>"

// Content of a video source configuration, after its start tag.
#define MEDIA_VSC_CONTENT                                                                        \
  "<tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:SourceToken>%s</tt:SourceToken>"        \
  "<tt:Bounds x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"></tt:Bounds>"

// Content of a video encoder configuration, after its start tag.
#define MEDIA_VEC_CONTENT                                                                        \
  "<tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>%s</tt:Encoding>"              \
  "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>"              \
  "<tt:Quality>%d</tt:Quality><tt:RateControl><tt:FrameRateLimit>%d</tt:FrameRateLimit>"         \
  "<tt:EncodingInterval>%d</tt:EncodingInterval><tt:BitrateLimit>%d</tt:BitrateLimit>"           \
  "</tt:RateControl><tt:MPEG4><tt:GovLength>%d</tt:GovLength><tt:Mpeg4Profile>%s</tt:Mpeg4Profile>" \
  "</tt:MPEG4><tt:H264><tt:GovLength>%d</tt:GovLength><tt:H264Profile>%s</tt:H264Profile></tt:H264>" \
  MEDIA_MULTICAST "<tt:SessionTimeout>%s</tt:SessionTimeout>"

// Where a configuration is printed: its element name differs between the
// profile, the lists and the single answers.
enum class VscElement { profile, configurations };    // tt:VideoSourceConfiguration, trt:Configurations
enum class VecElement { configuration, single };      // tt:VideoEncoderConfiguration, trt:Configuration

bool printvsc(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c, VscElement element);
bool printasc(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c);
bool printvec(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, VecElement element);
bool printaec(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c);

// The standard form's configurations, as the schema has them, in the element
// named `element`: a tt: element in a profile, trt:Configurations in a list,
// trt:Configuration in a single answer.  Values the schema cannot hold:
// an empty Mpeg4Profile or H264Profile leaves out its group; an empty
// encoding is JPEG (video) or G711 (audio), the codecs every device has; an
// empty multicast address type is IPv4, an empty TTL 0 and an empty session
// timeout PT0S.
inline constexpr const char kNeutralVideoEncoding[] = "JPEG";
inline constexpr const char kNeutralAudioEncoding[] = "G711";
inline constexpr const char kNeutralAddressType[] = "IPv4";
inline constexpr const char kNeutralTtl[] = "0";
inline constexpr const char kNeutralDuration[] = "PT0S";

// The text of a field, or `neutral` when it is empty.
template <std::size_t N>
const char* ornone(char (&field)[N], const char* neutral) {
  const char* text = soapxml::fieldstr(field);
  return *text != 0 ? text : neutral;
}

inline constexpr const char kConfigurationsElement[] = "trt:Configurations";
inline constexpr const char kConfigurationElement[] = "trt:Configuration";
bool printvscstandard(soapxml::Writer& w, ONVIF_VIDEO_SOURCE_CONFIGURATION_S& c, const char* element);
bool printascstandard(soapxml::Writer& w, ONVIF_AUDIO_SOURCE_CONFIGURATION_S& c, const char* element);
bool printvecstandard(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, const char* element);
bool printaecstandard(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c, const char* element);
// Whether the standard form can describe the encoder configuration: the
// schema's encodings stop at H264, so an H265 one, which only the second
// media service describes, is left out of profiles and lists, and a single
// answer names it with the neutral encoding.
bool describable(ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c);

// A profile's PTZ configuration in the standard form (its vectors'
// coordinates as attributes, an empty timeout left out), in `element`.
bool printptzstandard(soapxml::Writer& w, ONVIF_PROFILE_PTZ_CONFIGURATION_S& c, const char* element);

// ---- profiles -------------------------------------------------------------------

// The single-profile document of `profile` in the response buffer, its
// response and profile elements renamed to `opening` ("<trt:XResponse><trt:Profile")
// and `closing` ("</trt:Profile></trt:XResponse>").
// In the standard form the response element is `response`
// ("trt:XResponse") around one trt:Profile.
void renderprofile(cgi::Request& r, ONVIF_PROFILES_S& profile, const char* opening, const char* closing,
                   const char* response);

// ---- lists ------------------------------------------------------------------------

// Fetches a configuration list one entry at a time (the index in UseCount of
// a cleared record; an empty token ends it) and prints the document `tmpl`
// (one %s: the list) into the response buffer.  The list stops at the last
// whole entry for which the document still fits, and after
// cgi::kMaxListEntries entries.  A `token` goes out with every index: a
// configuration's token asks for that one, a profile's for those that fit it.
// A `head` is the shared envelope start that `tmpl` (then the body only)
// follows in the document.
template <typename Rec, std::size_t N, typename Fetch, typename Print>
void respondwithlist(cgi::Request& r, const char (&tmpl)[N], Fetch fetch, Print print, std::string_view token = {},
                     std::string_view head = {}) {
  // The document is the head and the template less its "%s" plus the list.
  static_assert(N > 3 && N - 3 < cgi::kResponseSize);
  r.work[0] = 0;
  soapxml::Writer list(r.work, cgi::kResponseSize - (N - 3) - head.size());
  for (int index = 0; index < cgi::kMaxListEntries; ++index) {
    Rec rec{};
    soapxml::copyfield(rec.token, token);
    rec.UseCount = index;
    fetch(&rec);
    if (rec.token[0] == 0) break;
    r.fragment[0] = 0;
    soapxml::Writer entry(r.fragment);
    if (!print(entry, rec) || !list.put(entry.data())) break;
  }
  if (head.empty())
    soapxml::formatinto(r.response, sizeof r.response, tmpl, r.work);
  else
    soapxml::formatdocument(r.response, sizeof r.response, head.data(), tmpl, r.work);
}

}  // namespace media
