// What the handlers of the second media service share: its documents, its
// encoder configurations, the configuration kinds a request names, the
// repeated elements of a request, and its faults.
//
// The service answers in the standard form only; its records and daemon
// calls are those of the first media service (records/media.h, ipc/kv.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cgi/faults.h"
#include "cgi/params.h"
#include "cgi/request.h"
#include "records/media.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media2 {

// Every document's envelope start, written once; a template is the body
// after it (MEDIA2_BODY), formatted with soapxml::formatdocument.
inline constexpr const char kMedia2Head[] = ENVELOPE_TR2_TT SOAP_BODY_START;
#define MEDIA2_BODY(content) content SOAP_END CRLF

// The document whose response element `element` is empty.
void respondempty(cgi::Request& r, const char* element);

// ---- configuration kinds -------------------------------------------------------

// The configuration kinds of a profile that the daemon keeps, as bits.
enum Kind : unsigned {
  kVideoSource = 1u << 0,
  kAudioSource = 1u << 1,
  kVideoEncoder = 1u << 2,
  kAudioEncoder = 1u << 3,
  kPTZ = 1u << 4,
};
inline constexpr unsigned kAllKinds = kVideoSource | kAudioSource | kVideoEncoder | kAudioEncoder | kPTZ;

// The kinds a ConfigurationEnumeration text names: one kind, every kind
// for "All", 0 for a kind the service knows but the daemon has no
// configurations of (Metadata, Analytics, AudioOutput, AudioDecoder,
// Receiver), and kUnknownKind for any other text.
inline constexpr unsigned kUnknownKind = 1u << 31;
unsigned kindof(std::string_view type);

// ---- repeated request elements -------------------------------------------------

// The content of the next element `name` of the request text from *at (a
// position in r.text), zero-terminated in out; moves *at past it.  false
// when there is none, or its content does not fit out.
bool nextelement(const cgi::Request& r, std::string_view name, std::size_t* at, char* out, std::size_t capacity);

// A ConfigurationRef of a request: its Type and, when present, its Token,
// read from the element's content in r.scratch.
struct ConfigurationRef {
  unsigned kind;     // kindof(Type)
  char token[64];    // empty when absent
  bool refused;      // the token is not valid XML text
};
// The next tr2:Configuration of the request from *at; false when there is
// none.
bool nextconfiguration(cgi::Request& r, std::size_t* at, ConfigurationRef* ref);

// ---- request values ------------------------------------------------------------

// The configuration list filter of a request: its ConfigurationToken, else
// its ProfileToken, kept in the small scratch buffer; empty for none.
std::string_view filtertoken(cgi::Request& r);

// A number (an xs:int or xs:float, truncated) into field when the request
// holds it; an xs:boolean ("true" or "1") as 1 or 0.  Both leave the field
// as it was when the value is absent.
void readint(cgi::Request& r, const char* name, std::int32_t& field, const char* path = nullptr);
void readflag(cgi::Request& r, const char* name, std::int32_t& field, const char* path = nullptr);

// The token attribute of the request's tr2:Configuration into field;
// false when it is absent or not valid XML text.
template <std::size_t N>
bool readconfigurationtoken(cgi::Request& r, char (&field)[N]) {
  if (cgi::readattribute(r, nullptr, "Configuration", "token") < 1 || !cgi::admittext(r)) return false;
  soapxml::copyfield(field, r.valuebuf);
  return true;
}

// ---- encoder configurations ----------------------------------------------------

// The video encoder configuration as tt:VideoEncoder2Configuration, in
// `element`.  The encoding goes out as the daemon keeps it (an empty one as
// JPEG); GovLength and Profile come from the group of the encoding: the
// H264 group for H264 and for H265 (the record has no group of its own for
// it), the MPEG4 group for MPEG4, none for JPEG.  The record keeps no
// constant-bit-rate flag, so RateControl goes out without one.
bool printvideoencoder(soapxml::Writer& w, ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, const char* element);

// The GOP length and profile fields of the group of c's encoding, or
// nullptr for an encoding without one.
std::int32_t* govlength(ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c);
char* encoderprofile(ONVIF_VIDEO_ENCODER_CONFIGURATION_S& c, std::size_t* width);

// The audio encoder configuration as tt:AudioEncoder2Configuration, in
// `element`, its encoding named as this service names it (audioencoding).
bool printaudioencoder(soapxml::Writer& w, ONVIF_AUDIO_ENCODER_CONFIGURATION_S& c, const char* element);

// An audio encoding as the daemon names it ("G711", "G726", "AAC") and as
// this service does (its RTP payload names "PCMU", "G726", "MP4A-LATM"),
// both ways; a name without a counterpart goes through unchanged, an empty
// one is G711 / PCMU.
const char* audioencoding(const char* daemonname);
const char* daemonaudioencoding(const char* servicename);

// ---- faults --------------------------------------------------------------------

// The service's faults, tuples of cgi/faults.h.
inline cgi::Outcome failnoprofile(cgi::Request& r) { return cgi::fail(r, cgi::standardfault::kNoProfile); }
inline cgi::Outcome failnoconfiguration(cgi::Request& r) { return cgi::fail(r, cgi::standardfault::kNoConfig); }
inline cgi::Outcome failmaxprofiles(cgi::Request& r) { return cgi::fail(r, cgi::standardfault::kMaxNVTProfiles); }
inline cgi::Outcome failinvalidstreamsetup(cgi::Request& r) {
  return cgi::fail(r, cgi::standardfault::kInvalidStreamSetup);
}

}  // namespace media2
