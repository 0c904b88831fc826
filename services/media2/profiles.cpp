// GetProfiles: each profile the daemon keeps (or the one Token names), with
// the configurations of the kinds Type names.  A configuration slot whose
// token the daemon leaves empty holds none and is left out.
#include <cstring>

#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/media.h"
#include "services/media/mediadocs.h"
#include "services/media2/media2.h"
#include "services/media2/media2docs.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"

namespace media2 {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::fieldstr;

constexpr const char kGetProfilesStart[] = "<tr2:GetProfilesResponse>";
constexpr const char kGetProfilesEnd[] = "</tr2:GetProfilesResponse>" SOAP_END CRLF;
constexpr const char kProfileStart[] = "<tr2:Profiles token=\"%s\" fixed=\"false\"><tr2:Name>%s</tr2:Name>";
constexpr const char kProfileEnd[] = "</tr2:Profiles>";
constexpr const char kConfigurationsStart[] = "<tr2:Configurations>";
constexpr const char kConfigurationsEnd[] = "</tr2:Configurations>";

// The kinds the request's Type elements name; none without a Type.
unsigned requestedkinds(Request& r) {
  unsigned kinds = 0;
  std::size_t at = 0;
  char type[cgi::kValueSize];
  while (nextelement(r, "Type", &at, type, sizeof type)) {
    const unsigned k = kindof(type);
    if (k != kUnknownKind) kinds |= k;
  }
  return kinds;
}

bool printprofile(soapxml::Writer& w, ONVIF_PROFILES_S& p, unsigned kinds) {
  if (!w.print<kProfileStart>(fieldstr(p.token), fieldstr(p.Name))) return false;
  const bool vs = (kinds & kVideoSource) != 0 && p.VideoSourceConfiguration.token[0] != 0;
  const bool as = (kinds & kAudioSource) != 0 && p.AudioSourceConfiguration.token[0] != 0;
  const bool ve = (kinds & kVideoEncoder) != 0 && p.VideoEncoderConfiguration.token[0] != 0;
  const bool ae = (kinds & kAudioEncoder) != 0 && p.AudioEncoderConfiguration.token[0] != 0;
  const bool ptz = (kinds & kPTZ) != 0 && p.PTZConfiguration.token[0] != 0;
  if (vs || as || ve || ae || ptz) {
    if (!(w.put(kConfigurationsStart) &&
          (!vs || media::printvscstandard(w, p.VideoSourceConfiguration, "tr2:VideoSource")) &&
          (!as || media::printascstandard(w, p.AudioSourceConfiguration, "tr2:AudioSource")) &&
          (!ve || printvideoencoder(w, p.VideoEncoderConfiguration, "tr2:VideoEncoder")) &&
          (!ae || printaudioencoder(w, p.AudioEncoderConfiguration, "tr2:AudioEncoder")) &&
          (!ptz || media::printptzstandard(w, p.PTZConfiguration, "tr2:PTZ")) && w.put(kConfigurationsEnd)))
      return false;
  }
  return w.put(kProfileEnd);
}

// Appends one profile to the document; when it does not fit whole, the
// document ends before it.
bool appendprofile(Request& r, soapxml::Writer& w, ONVIF_PROFILES_S& p, unsigned kinds) {
  const std::size_t at = w.length();
  if (printprofile(w, p, kinds)) return true;
  r.response[at] = 0;
  return false;
}

}  // namespace

Outcome GetProfiles(Request& r) {
  const unsigned kinds = requestedkinds(r);
  r.response[0] = 0;
  {
    // The profiles leave room for the document's end.
    soapxml::Writer w(r.response, sizeof r.response - sizeof kGetProfilesEnd);
    w.put(kMedia2Head) && w.put(kGetProfilesStart);
    ONVIF_PROFILES_S p{};
    if (cgi::readvalue(r, "Token") > 0) {
      p.index = 3;
      cgi::storetext(r, p.token);
      if (KV_GetProfile(&p) != 0) return failnoprofile(r);
      appendprofile(r, w, p, kinds);
    } else {
      // The daemon's profiles by index, until one comes back without token
      // and name.
      for (int index = 0; index < cgi::kMaxListEntries; ++index) {
        std::memset(&p, 0, sizeof p);
        p.index = index;
        if (KV_GetProfiles(&p) != 0 || !appendprofile(r, w, p, kinds)) break;
      }
    }
  }
  soapxml::Writer end(r.response);
  end.put(kGetProfilesEnd);
  return Outcome::respond;
}

}  // namespace media2
