#include "configd/commands.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "configd/recordjson.h"

namespace configd {

namespace {

// ---- records in and out ----------------------------------------------------

template <typename R>
R take(const std::string& payload) {
  static_assert(std::is_trivially_copyable_v<R>);
  R r{};
  std::memcpy(&r, payload.data(), std::min(sizeof r, payload.size()));
  return r;
}

template <typename R>
void give(std::string& payload, const R& r) {
  payload.assign(reinterpret_cast<const char*>(&r), sizeof r);
}

// The record as the state file would give it back: reserved bytes zero.
template <typename R>
R normalized(const R& r) {
  return canonical(r);
}

Outcome stored(std::string note) { return {true, std::move(note)}; }
Outcome unchanged(std::string note) { return {false, std::move(note)}; }
// The change is not carried out: the connection is closed without a reply.
Outcome refused(std::string note) { return {false, std::move(note), true}; }
Outcome ok() { return {false, "ok"}; }

std::string inquotes(std::string_view s) { return "\"" + printable(s) + "\""; }

template <typename V, typename F>
auto findif(V& list, F match) -> decltype(&list[0]) {
  for (auto& e : list)
    if (match(e)) return &e;
  return nullptr;
}

template <typename V>
auto bytoken(V& list, const std::string& token) -> decltype(&list[0]) {
  return findif(list, [&](const auto& e) { return text(e.token) == token; });
}

template <typename V>
auto bysource(V& list, const std::string& token) -> decltype(&list[0]) {
  if (token.empty()) return list.empty() ? nullptr : &list[0];
  return findif(list, [&](const auto& e) { return text(e.VideoSourceToken) == token; });
}

template <typename V>
auto findprofile(V& profiles, const std::string& token) -> decltype(&profiles[0]) {
  return findif(profiles, [&](const Profile& p) { return p.token == token; });
}

// ---- time ----------------------------------------------------------------------

std::string isotime(std::int64_t ms) {
  const time_t t = static_cast<time_t>(ms / 1000);
  tm u{};
  gmtime_r(&t, &u);
  char out[96];  // room for any tm, so that nothing is cut
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02dZ", u.tm_year + 1900, u.tm_mon + 1, u.tm_mday,
                u.tm_hour, u.tm_min, u.tm_sec);
  return out;
}

// An xs:duration such as PT5S, PT1M30S or PT0.5S, in milliseconds; -1 when
// the text is not one.  Years and months are not accepted.
std::int64_t durationms(const std::string& d) {
  std::size_t i = 0;
  if (i >= d.size() || d[i] != 'P') return -1;
  ++i;
  bool time = false;
  double total = 0;
  bool any = false;
  while (i < d.size()) {
    if (d[i] == 'T') {
      if (time) return -1;
      time = true;
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < d.size() && ((d[i] >= '0' && d[i] <= '9') || d[i] == '.')) ++i;
    if (i == start || i >= d.size() || i - start > 12) return -1;
    const double v = std::strtod(d.substr(start, i - start).c_str(), nullptr);
    const char unit = d[i++];
    if (!time && unit == 'D') total += v * 86400;
    else if (time && unit == 'H') total += v * 3600;
    else if (time && unit == 'M') total += v * 60;
    else if (time && unit == 'S') total += v;
    else return -1;
    any = true;
  }
  if (!any || total > 86400.0 * 365) return -1;
  return static_cast<std::int64_t>(total * 1000);
}

// ---- media configurations ----------------------------------------------------

template <typename R>
struct Kind;
template <>
struct Kind<ONVIF_VIDEO_SOURCE_CONFIGURATION_S> {
  static auto& list(State& s) { return s.videoSourceConfigurations; }
  static constexpr std::string Profile::*slot = &Profile::videoSource;
  static constexpr const char* what = "video source configuration";
};
template <>
struct Kind<ONVIF_AUDIO_SOURCE_CONFIGURATION_S> {
  static auto& list(State& s) { return s.audioSourceConfigurations; }
  static constexpr std::string Profile::*slot = &Profile::audioSource;
  static constexpr const char* what = "audio source configuration";
};
template <>
struct Kind<ONVIF_VIDEO_ENCODER_CONFIGURATION_S> {
  static auto& list(State& s) { return s.videoEncoderConfigurations; }
  static constexpr std::string Profile::*slot = &Profile::videoEncoder;
  static constexpr const char* what = "video encoder configuration";
};
template <>
struct Kind<ONVIF_AUDIO_ENCODER_CONFIGURATION_S> {
  static auto& list(State& s) { return s.audioEncoderConfigurations; }
  static constexpr std::string Profile::*slot = &Profile::audioEncoder;
  static constexpr const char* what = "audio encoder configuration";
};

int usecount(const State& s, std::string Profile::*slot, const std::string& token) {
  return static_cast<int>(
      std::count_if(s.profiles.begin(), s.profiles.end(), [&](const Profile& p) { return p.*slot == token; }));
}

template <typename R>
R withusecount(const State& s, R r) {
  r.UseCount = usecount(s, Kind<R>::slot, text(r.token));
  return r;
}

// Request-only fields are not kept.
template <typename R>
void droprequestonly(R&) {}
void droprequestonly(ONVIF_AUDIO_SOURCE_CONFIGURATION_S& r) { r.ForcePersistence = 0; }
void droprequestonly(ONVIF_AUDIO_ENCODER_CONFIGURATION_S& r) { r.ForcePersistence = 0; }

// A list lookup: the list index travels in UseCount.  With an empty token
// the index picks the entry; with a configuration's token index 0 is that
// configuration; with a profile's token (the compatible lookups) the index
// picks among the configurations that fit the profile, which are all of
// them.  No entry: a cleared record, whose empty token ends the list.
template <typename R>
R lookup(State& s, const R& request, std::string* note) {
  auto& list = Kind<R>::list(s);
  const std::string token = text(request.token);
  const std::int32_t index = request.UseCount;
  const bool inrange = index >= 0 && static_cast<std::size_t>(index) < list.size();
  const R* found = nullptr;
  if (token.empty()) {
    if (inrange) found = &list[static_cast<std::size_t>(index)];
  } else if (const R* c = bytoken(list, token)) {
    if (index == 0) found = c;
  } else if (findprofile(s.profiles, token) != nullptr) {
    if (inrange) found = &list[static_cast<std::size_t>(index)];
  }
  if (found == nullptr) {
    *note = "index " + std::to_string(index) + (token.empty() ? "" : " for " + inquotes(token)) + ": no entry";
    return R{};
  }
  *note = "index " + std::to_string(index) + ": " + inquotes(text(found->token));
  return withusecount(s, *found);
}

template <typename R>
Outcome replaceconfiguration(State& s, R request) {
  const std::string token = text(request.token);
  if (token.empty()) return refused("empty token, nothing changed");
  R* c = bytoken(Kind<R>::list(s), token);
  if (c == nullptr) return refused(std::string("no ") + Kind<R>::what + " " + inquotes(token) + ", nothing changed");
  request.UseCount = 0;
  droprequestonly(request);
  *c = normalized(request);
  return stored(std::string(Kind<R>::what) + " " + inquotes(token) + " stored");
}

Outcome addtoprofile(State& s, const std::string& profiletoken, std::string Profile::*slot, const std::string& token,
                     bool exists, const char* what) {
  Profile* p = findprofile(s.profiles, profiletoken);
  if (p == nullptr) return refused("no profile " + inquotes(profiletoken) + ", nothing changed");
  if (!exists) return refused(std::string("no ") + what + " " + inquotes(token) + ", nothing changed");
  if (p->*slot == token) return unchanged(std::string(what) + " " + inquotes(token) + " already in " + inquotes(p->token));
  p->*slot = token;
  return stored(std::string(what) + " " + inquotes(token) + " added to " + inquotes(p->token));
}

Outcome removefromprofile(State& s, const std::string& profiletoken, std::string Profile::*slot, const char* what) {
  if (profiletoken.empty()) return refused("empty profile token, nothing changed");
  Profile* p = findprofile(s.profiles, profiletoken);
  if (p == nullptr) return refused("no profile " + inquotes(profiletoken) + ", nothing changed");
  if ((p->*slot).empty()) return unchanged(std::string("profile ") + inquotes(p->token) + " has no " + what);
  p->*slot = "";
  return stored(std::string(what) + " removed from " + inquotes(p->token));
}

template <typename R>
Outcome addconfiguration(State& s, const std::string& profiletoken, const std::string& token) {
  return addtoprofile(s, profiletoken, Kind<R>::slot, token, bytoken(Kind<R>::list(s), token) != nullptr,
                      Kind<R>::what);
}

ONVIF_PROFILE_PTZ_CONFIGURATION_S profileptz(const State& s, const PtzConfiguration& c) {
  auto r = convert<ONVIF_PROFILE_PTZ_CONFIGURATION_S>(c.record);
  settext(r.Name, c.name);
  r.UseCount = usecount(s, &Profile::ptz, text(c.record.token));
  return r;
}

ONVIF_PROFILES_S profilerecord(const State& s, const Profile& p, std::int32_t index) {
  ONVIF_PROFILES_S r{};
  r.index = index;
  settext(r.token, p.token);
  settext(r.Name, p.name);
  if (auto* c = bytoken(s.videoSourceConfigurations, p.videoSource)) r.VideoSourceConfiguration = withusecount(s, *c);
  if (auto* c = bytoken(s.audioSourceConfigurations, p.audioSource)) r.AudioSourceConfiguration = withusecount(s, *c);
  if (auto* c = bytoken(s.videoEncoderConfigurations, p.videoEncoder))
    r.VideoEncoderConfiguration = withusecount(s, *c);
  if (auto* c = bytoken(s.audioEncoderConfigurations, p.audioEncoder))
    r.AudioEncoderConfiguration = withusecount(s, *c);
  for (const PtzConfiguration& c : s.ptzConfigurations)
    if (!p.ptz.empty() && text(c.record.token) == p.ptz) r.PTZConfiguration = profileptz(s, c);
  return r;
}

// ---- PTZ -----------------------------------------------------------------------

struct Head {
  PtzConfiguration* configuration = nullptr;
  ONVIF_PTZ_NODE_S* node = nullptr;
};

// The head that a profile steers, through its PTZ configuration.
bool headof(State& s, const std::string& profiletoken, Head* head, std::string* note) {
  if (profiletoken.empty()) {
    *note = "empty profile token, nothing changed";
    return false;
  }
  const Profile* p = findprofile(s.profiles, profiletoken);
  if (p == nullptr) {
    *note = "no profile " + inquotes(profiletoken) + ", nothing changed";
    return false;
  }
  head->configuration =
      findif(s.ptzConfigurations, [&](const PtzConfiguration& c) { return !p->ptz.empty() && text(c.record.token) == p->ptz; });
  if (head->configuration == nullptr) {
    *note = "profile " + inquotes(profiletoken) + " has no PTZ configuration, nothing changed";
    return false;
  }
  const std::string nodetoken = text(head->configuration->record.NodeToken);
  head->node = bytoken(s.ptzNodes, nodetoken);
  if (head->node == nullptr) {
    *note = "no PTZ node " + inquotes(nodetoken) + ", nothing changed";
    return false;
  }
  return true;
}

std::int32_t clampto(std::int64_t v, records::Range range) {
  const std::int64_t a = range.Min, b = range.Max;  // packed: copied, never bound to a reference
  return static_cast<std::int32_t>(std::clamp(v, std::min(a, b), std::max(a, b)));
}

// A continuous move whose time-out has passed has ended.
void settle(State& s, std::int64_t now) {
  if (s.ptzMoveEnds != 0 && now >= s.ptzMoveEnds) {
    settext(s.ptzStatus.MoveStatus.PanTilt, "IDLE");
    settext(s.ptzStatus.MoveStatus.Zoom, "IDLE");
    s.ptzMoveEnds = 0;
  }
}

// Moves the head to a position, within the node's absolute ranges; the move
// is done at once.
void moveto(State& s, const ONVIF_PTZ_NODE_S& node, std::int64_t x, std::int64_t y, std::int64_t zoom) {
  const ONVIF_PTZ_SPACES_S& spaces = node.SupportedPTZSpaces;
  ONVIF_PTZ_VECTOR_S& p = s.ptzStatus.Position;
  p.PanTilt.x = clampto(x, spaces.AbsolutePanTiltPositionSpace.XRange);
  p.PanTilt.y = clampto(y, spaces.AbsolutePanTiltPositionSpace.YRange);
  p.Zoom.x = clampto(zoom, spaces.AbsoluteZoomPositionSpace.XRange);
  settext(p.PanTilt.space, text(spaces.AbsolutePanTiltPositionSpace.URI));
  settext(p.Zoom.space, text(spaces.AbsoluteZoomPositionSpace.URI));
  settext(s.ptzStatus.MoveStatus.PanTilt, "IDLE");
  settext(s.ptzStatus.MoveStatus.Zoom, "IDLE");
  s.ptzMoveEnds = 0;
}

std::string position(const State& s) {
  const ONVIF_PTZ_VECTOR_S& p = s.ptzStatus.Position;
  return "at " + std::to_string(p.PanTilt.x) + "," + std::to_string(p.PanTilt.y) + " zoom " +
         std::to_string(p.Zoom.x);
}

ONVIF_PTZ_PRESET_S* findpreset(State& s, const ONVIF_PTZ_PRESET_S& request) {
  const std::string token = text(request.PresetToken), name = text(request.PresetName);
  if (!token.empty())
    return findif(s.ptzPresets, [&](const ONVIF_PTZ_PRESET_S& p) { return text(p.PresetToken) == token; });
  if (!name.empty())
    return findif(s.ptzPresets, [&](const ONVIF_PTZ_PRESET_S& p) { return text(p.PresetName) == name; });
  return nullptr;
}

// List protocol: the selector is the index of the entry; the continuation
// of a reply that holds an entry is the next index, so it is never 0 there.
bool listentry(std::int32_t selector, std::size_t size) {
  return selector >= 0 && static_cast<std::size_t>(selector) < size;
}

// ---- imaging -------------------------------------------------------------------

template <typename R>
R forsource(std::vector<R>& list, const std::string& token) {
  if (R* r = bysource(list, token)) return *r;
  R r{};
  settext(r.VideoSourceToken, token);
  return r;
}

ONVIF_IMAGING_STATUS_S& focusstatus(State& s, const std::string& token) {
  if (ONVIF_IMAGING_STATUS_S* st = bysource(s.imagingStatus, token)) return *st;
  ONVIF_IMAGING_STATUS_S st{};
  settext(st.VideoSourceToken, token);
  settext(st.MoveStatus, "IDLE");
  s.imagingStatus.push_back(st);
  return s.imagingStatus.back();
}

// ---- device ----------------------------------------------------------------------

bool allzero(const void* p, std::size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

bool samefilter(const ONVIF_IPADDRESS_FILTER_S& a, const ONVIF_IPADDRESS_FILTER_S& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A reset to the built-in camera; "Soft" keeps the network settings, as a
// camera keeps them so that it can still be reached.
Outcome factorydefault(State& s, const std::string& kind, const Context& context) {
  if (kind != "Hard" && kind != "Soft")
    return refused("factory default of unknown kind " + inquotes(kind) + ", nothing changed");
  State fresh = defaultstate(context.advertise);
  if (kind == "Soft") {
    fresh.hostname = s.hostname;
    fresh.dns = s.dns;
    fresh.ntp = s.ntp;
    fresh.dynamicDNS = s.dynamicDNS;
    fresh.networkInterfaces = s.networkInterfaces;
    fresh.networkProtocols = s.networkProtocols;
    fresh.networkDefaultGateway = s.networkDefaultGateway;
    fresh.zeroConfiguration = s.zeroConfiguration;
    fresh.ipAddressFilters = s.ipAddressFilters;
    fresh.capabilities = s.capabilities;
    fresh.streamUri = s.streamUri;
  }
  s = fresh;
  return stored(kind + " factory default: settings reset");
}

}  // namespace

Outcome execute(State& s, const kv::Command& command, std::string& p, const Context& context) {
  const std::int64_t now = context.nowms;
  switch (command.code) {
    // ---- device management --------------------------------------------------
    case kv::GetCapabilities.code: give(p, s.capabilities); return ok();
    case kv::GetHostname.code: give(p, s.hostname); return ok();
    case kv::SetHostname.code:
      s.hostname = normalized(take<ONVIF_HOSTNAME_S>(p));
      return stored("host name " + inquotes(text(s.hostname.Name)));
    case kv::GetDNS.code: give(p, s.dns); return ok();
    case kv::SetDNS.code: s.dns = normalized(take<ONVIF_DNS_S>(p)); return stored("DNS stored");
    case kv::GetNTP.code: give(p, s.ntp); return ok();
    case kv::SetNTP.code: s.ntp = normalized(take<ONVIF_NTP_S>(p)); return stored("NTP stored");
    case kv::GetDynamicDNS.code: give(p, s.dynamicDNS); return ok();
    case kv::SetDynamicDNS.code:
      s.dynamicDNS = normalized(take<ONVIF_DYNAMICDNS_S>(p));
      return stored("dynamic DNS stored");
    case kv::GetNetworkInterfaces.code:
      give(p, s.networkInterfaces.empty() ? ONVIF_NETWORK_INTERFACE_S{} : s.networkInterfaces[0]);
      return ok();
    case kv::SetNetworkInterfaces.code: {
      const auto r = take<ONVIF_NETWORK_INTERFACE_S>(p);
      const std::string token = text(r.token);
      if (token.empty()) return unchanged("empty interface token, nothing changed");
      auto* i = bytoken(s.networkInterfaces, token);
      if (i == nullptr) return refused("no interface " + inquotes(token) + ", nothing changed");
      *i = normalized(r);
      return stored("interface " + inquotes(token) + " stored");
    }
    case kv::GetNetworkProtocols.code:
      give(p, s.networkProtocols.empty() ? ONVIF_NETWORK_PROTOCOL_S{} : s.networkProtocols[0]);
      return ok();
    case kv::SetNetworkProtocols.code: {
      const auto r = normalized(take<ONVIF_NETWORK_PROTOCOL_S>(p));
      const std::string name = text(r.Name);
      if (name.empty()) return refused("empty protocol name, nothing changed");
      if (auto* e = findif(s.networkProtocols, [&](const auto& e) { return text(e.Name) == name; })) {
        *e = r;
      } else {
        if (s.networkProtocols.size() >= kMaxProtocols) return refused("protocol table full, nothing changed");
        s.networkProtocols.push_back(r);
      }
      return stored("protocol " + inquotes(name) + " port " + std::to_string(r.Port) +
                    (r.Enabled ? " enabled" : " disabled"));
    }
    case kv::GetNetworkDefaultGateway.code: give(p, s.networkDefaultGateway); return ok();
    case kv::SetNetworkDefaultGateway.code:
      s.networkDefaultGateway = normalized(take<ONVIF_NETWORK_GATEWAY_S>(p));
      return stored("default gateway stored");
    case kv::GetZeroConfiguration.code: give(p, s.zeroConfiguration); return ok();
    case kv::SetZeroConfiguration.code:
      s.zeroConfiguration = normalized(take<ONVIF_ZERO_CONFIGURATION_S>(p));
      return stored("zero configuration stored");
    case kv::GetIPAddressFilter.code:
      give(p, s.ipAddressFilters.empty() ? ONVIF_IPADDRESS_FILTER_S{} : s.ipAddressFilters[0]);
      return ok();
    case kv::SetIPAddressFilter.code:
    case kv::AddIPAddressFilter.code:
    case kv::RemoveIPAddressFilter.code: {
      const auto r = normalized(take<ONVIF_IPADDRESS_FILTER_S>(p));
      if (allzero(&r, sizeof r)) return refused("empty filter, nothing changed");
      auto& list = s.ipAddressFilters;
      const auto same = [&](const ONVIF_IPADDRESS_FILTER_S& e) { return samefilter(e, r); };
      if (command.code == kv::SetIPAddressFilter.code) {
        list.assign(1, r);
        return stored("filter list set to one filter");
      }
      if (command.code == kv::AddIPAddressFilter.code) {
        if (std::any_of(list.begin(), list.end(), same)) return unchanged("filter already listed");
        if (list.size() >= kMaxFilters) return refused("filter list full, nothing changed");
        list.push_back(r);
        return stored("filter added, " + std::to_string(list.size()) + " listed");
      }
      const auto end = std::remove_if(list.begin(), list.end(), same);
      if (end == list.end()) return unchanged("no such filter, nothing changed");
      list.erase(end, list.end());
      return stored("filter removed, " + std::to_string(list.size()) + " listed");
    }
    case kv::GetDeviceInformation.code: give(p, s.deviceInformation); return ok();
    case kv::GetSystemBackup.code: give(p, s.systemBackup); return ok();
    case kv::RestoreSystem.code: {
      const auto r = take<ONVIF_SYSTEM_BACKUP_S>(p);
      if (allzero(&r, sizeof r)) return unchanged("restore requested with an empty backup, nothing restored");
      s.systemBackup = r;
      return stored("restore: backup block kept");
    }
    case kv::GetSystemDateAndTime.code: {
      ONVIF_DATE_TIME_S r = s.systemDateAndTime;
      if (text(r.DateTimeType) == "NTP") {  // the clock is the machine's, set by NTP
        const time_t t = static_cast<time_t>(now / 1000);
        tm u{};
        gmtime_r(&t, &u);
        r.Hour = static_cast<std::uint8_t>(u.tm_hour);
        r.Minute = static_cast<std::uint8_t>(u.tm_min);
        r.Second = static_cast<std::uint8_t>(u.tm_sec);
        r.Year = u.tm_year + 1900;
        r.Month = static_cast<std::uint8_t>(u.tm_mon + 1);
        r.Day = static_cast<std::uint8_t>(u.tm_mday);
      }
      give(p, r);
      return ok();
    }
    case kv::SetSystemDateAndTime.code:
      s.systemDateAndTime = normalized(take<ONVIF_DATE_TIME_S>(p));
      return stored("date and time " + inquotes(text(s.systemDateAndTime.DateTimeType)));
    case kv::SetSystemFactoryDefault.code:
      return factorydefault(s, text(take<ONVIF_FACTORY_DEFAULT_S>(p).FactoryDefault), context);
    case kv::UpgradeSystemFirmware.code:
      return unchanged("firmware upgrade requested: no image was uploaded, firmware " +
                       inquotes(text(s.deviceInformation.FirmwareVersion)) + " kept");
    case kv::GetSystemSupportInformation.code: give(p, s.supportInformation); return ok();
    case kv::SystemReboot.code: {
      // A reboot ends every move; the settings stay.  Only a move that was
      // running changes the state file.
      bool moving = s.ptzMoveEnds != 0 || text(s.ptzStatus.MoveStatus.PanTilt) != "IDLE" ||
                    text(s.ptzStatus.MoveStatus.Zoom) != "IDLE";
      settext(s.ptzStatus.MoveStatus.PanTilt, "IDLE");
      settext(s.ptzStatus.MoveStatus.Zoom, "IDLE");
      s.ptzMoveEnds = 0;
      for (ONVIF_IMAGING_STATUS_S& st : s.imagingStatus) {
        moving = moving || text(st.MoveStatus) != "IDLE";
        settext(st.MoveStatus, "IDLE");
      }
      return {moving, "reboot: moves stopped, settings kept"};
    }
    case kv::GetDPAddresses.code: give(p, s.dpAddresses); return ok();
    case kv::SetDPAddresses.code:
      s.dpAddresses = normalized(take<ONVIF_DP_ADDRESSES_S>(p));
      return stored("discovery proxy address stored");

    // ---- scopes ---------------------------------------------------------------
    case kv::AddScopes.code: {
      const std::string item = text(take<ONVIF_SCOPE_S>(p).ScopeItem);
      if (item.empty()) return refused("empty scope, nothing changed");
      if (findif(s.scopes, [&](const ONVIF_SCOPE_S& e) { return text(e.ScopeItem) == item; }))
        return unchanged("scope " + inquotes(item) + " already listed");
      if (s.scopes.size() >= kMaxScopes) return refused("scope table full, " + inquotes(item) + " not added");
      ONVIF_SCOPE_S e{};
      e.ScopeDef = 1;  // added scopes are configurable
      settext(e.ScopeItem, item);
      s.scopes.push_back(e);
      return stored("scope " + inquotes(item) + " added");
    }
    case kv::RemoveScopes.code: {
      const std::string item = text(take<ONVIF_SCOPE_S>(p).ScopeItem);
      if (item.empty()) return refused("empty scope, nothing changed");
      auto it = std::find_if(s.scopes.begin(), s.scopes.end(),
                             [&](const ONVIF_SCOPE_S& e) { return text(e.ScopeItem) == item; });
      if (it == s.scopes.end()) return unchanged("scope " + inquotes(item) + " not listed");
      if (it->ScopeDef == 0) return refused("scope " + inquotes(item) + " is fixed, kept");
      s.scopes.erase(it);
      return stored("scope " + inquotes(item) + " removed");
    }
    case kv::GetScopes.code: {
      ONVIF_SCOPES_S r{};
      for (std::size_t i = 0; i < s.scopes.size() && i < kMaxScopes; ++i) r.entries[i] = s.scopes[i];
      give(p, r);
      return ok();
    }
    case kv::ScopesChanged.code:
      return unchanged("scope list change noted, " + std::to_string(s.scopes.size()) + " scopes");

    // ---- media profiles -------------------------------------------------------
    case kv::GetProfiles.code: {
      const std::int32_t index = take<ONVIF_PROFILES_S>(p).index;
      if (!listentry(index, s.profiles.size())) {
        ONVIF_PROFILES_S none{};
        none.index = index;
        give(p, none);
        return unchanged("index " + std::to_string(index) + ": no profile");
      }
      give(p, profilerecord(s, s.profiles[static_cast<std::size_t>(index)], index));
      return unchanged("index " + std::to_string(index) + ": " + inquotes(s.profiles[static_cast<std::size_t>(index)].token));
    }
    case kv::CreateProfile.code: {
      const auto r = take<ONVIF_PROFILES_S>(p);
      const std::string token = text(r.token);
      ONVIF_PROFILES_S none{};
      none.index = r.index;
      give(p, none);
      if (token.empty()) return refused("empty profile token, nothing created");
      if (token.size() > 63) return refused("profile token too long, nothing created");
      if (findprofile(s.profiles, token)) return refused("profile " + inquotes(token) + " exists, nothing created");
      if (s.profiles.size() >= kMaxProfiles) return refused("profile table full, nothing created");
      Profile created;
      created.token = token;
      created.name = text(r.Name).substr(0, 63);
      s.profiles.push_back(created);
      give(p, profilerecord(s, created, r.index));
      return stored("profile " + inquotes(token) + " created");
    }
    case kv::GetProfile.code: {
      const auto r = take<ONVIF_PROFILES_S>(p);
      const std::string token = text(r.token);
      const Profile* found = findprofile(s.profiles, token);
      if (found == nullptr) {
        ONVIF_PROFILES_S none{};
        none.index = r.index;
        give(p, none);
        return unchanged("no profile " + inquotes(token));
      }
      give(p, profilerecord(s, *found, r.index));
      return ok();
    }
    case kv::DeleteProfile.code: {
      const std::string token = text(take<ONVIF_PROFILE_TOKEN_S>(p).ProfileToken);
      ONVIF_PROFILE_TOKEN_S reply{};
      auto it = std::find_if(s.profiles.begin(), s.profiles.end(), [&](const Profile& e) { return e.token == token; });
      if (token.empty() || it == s.profiles.end()) {
        // Anything but an empty reply means: not deleted.
        settext(reply.ProfileToken, token.empty() ? std::string("no such profile") : token);
        give(p, reply);
        return unchanged("no profile " + inquotes(token) + ", nothing deleted");
      }
      s.profiles.erase(it);
      give(p, reply);
      return stored("profile " + inquotes(token) + " deleted");
    }
    case kv::AddVideoSourceConfiguration.code: {
      const auto r = take<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(p);
      return addconfiguration<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(s, text(r.token), text(r.SourceToken));
    }
    case kv::AddVideoEncoderConfiguration.code: {
      const auto r = take<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(p);
      return addconfiguration<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(s, text(r.token), text(r.Name));
    }
    case kv::AddAudioSourceConfiguration.code: {
      const auto r = take<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(p);
      return addconfiguration<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(s, text(r.token), text(r.Name));
    }
    case kv::AddAudioEncoderConfiguration.code: {
      const auto r = take<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(p);
      return addconfiguration<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(s, text(r.token), text(r.Name));
    }
    case kv::AddPTZConfiguration.code: {
      const auto r = take<ONVIF_PROFILE_PTZ_CONFIGURATION_S>(p);
      const std::string token = text(r.Name);
      const bool exists = findif(s.ptzConfigurations, [&](const PtzConfiguration& c) {
                            return text(c.record.token) == token;
                          }) != nullptr;
      return addtoprofile(s, text(r.token), &Profile::ptz, token, exists, "PTZ configuration");
    }
    case kv::RemoveVideoSourceConfiguration.code:
      return removefromprofile(s, text(take<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(p).token), &Profile::videoSource,
                               "video source configuration");
    case kv::RemoveVideoEncoderConfiguration.code:
      return removefromprofile(s, text(take<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(p).token), &Profile::videoEncoder,
                               "video encoder configuration");
    case kv::RemoveAudioSourceConfiguration.code:
      return removefromprofile(s, text(take<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(p).token), &Profile::audioSource,
                               "audio source configuration");
    case kv::RemoveAudioEncoderConfiguration.code:
      return removefromprofile(s, text(take<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(p).token), &Profile::audioEncoder,
                               "audio encoder configuration");
    case kv::RemovePTZConfiguration.code:
      return removefromprofile(s, text(take<ONVIF_PROFILE_PTZ_CONFIGURATION_S>(p).token), &Profile::ptz,
                               "PTZ configuration");

    // ---- media configurations and sources ---------------------------------------
    case kv::GetVideoEncoderConfiguration.code:
      // No payload, so nothing selects: the first configuration.
      give(p, s.videoEncoderConfigurations.empty() ? ONVIF_VIDEO_ENCODER_CONFIGURATION_S{}
                                                   : withusecount(s, s.videoEncoderConfigurations[0]));
      return ok();
    case kv::SetVideoEncoderConfiguration.code:
      return replaceconfiguration(s, take<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(p));
    case kv::GetVideoEncoderConfigurations.code: {
      std::string note;
      give(p, lookup(s, take<ONVIF_VIDEO_ENCODER_CONFIGURATION_S>(p), &note));
      return unchanged(note);
    }
    case kv::GetVideoSourceConfiguration.code:
    case kv::GetCompatibleVideoSourceConfigurations.code: {
      std::string note;
      give(p, lookup(s, take<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(p), &note));
      return unchanged(note);
    }
    case kv::SetVideoSourceConfiguration.code:
      return replaceconfiguration(s, take<ONVIF_VIDEO_SOURCE_CONFIGURATION_S>(p));
    case kv::GetVideoSourceConfigurationOptions.code: {
      const auto r = take<ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S>(p);
      auto o = s.videoSourceConfigurationOptions;
      std::memcpy(o.ConfigurationToken, r.ConfigurationToken, sizeof o.ConfigurationToken);
      std::memcpy(o.ProfileToken, r.ProfileToken, sizeof o.ProfileToken);
      give(p, o);
      return ok();
    }
    case kv::GetVideoSources.code: {
      const std::string token = text(take<ONVIF_VIDEO_SOURCE_S>(p).token);
      const ONVIF_VIDEO_SOURCE_S* v =
          token.empty() ? (s.videoSources.empty() ? nullptr : &s.videoSources[0]) : bytoken(s.videoSources, token);
      give(p, v != nullptr ? *v : ONVIF_VIDEO_SOURCE_S{});
      return v != nullptr ? ok() : unchanged("no video source " + inquotes(token));
    }
    case kv::GetAudioSources.code: {
      const std::string token = text(take<ONVIF_AUDIO_SOURCE_S>(p).token);
      const ONVIF_AUDIO_SOURCE_S* a =
          token.empty() ? (s.audioSources.empty() ? nullptr : &s.audioSources[0]) : bytoken(s.audioSources, token);
      give(p, a != nullptr ? *a : ONVIF_AUDIO_SOURCE_S{});
      return a != nullptr ? ok() : unchanged("no audio source " + inquotes(token));
    }
    case kv::GetAudioSourceConfiguration.code: {
      // The configuration travels in a larger frame; its last bytes are reserved.
      auto frame = take<ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S>(p);
      ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S reply{};
      std::string note;
      reply.Configuration = lookup(s, frame.Configuration, &note);
      give(p, reply);
      return unchanged(note);
    }
    case kv::GetAudioSourceConfigurationOptions.code: {
      const auto r = take<ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S>(p);
      auto o = s.audioSourceConfigurationOptions;
      std::memcpy(o.ConfigurationToken, r.ConfigurationToken, sizeof o.ConfigurationToken);
      std::memcpy(o.ProfileToken, r.ProfileToken, sizeof o.ProfileToken);
      give(p, o);
      return ok();
    }
    case kv::SetAudioSourceConfiguration.code:
      return replaceconfiguration(s, take<ONVIF_AUDIO_SOURCE_CONFIGURATION_S>(p));
    case kv::GetAudioEncoderConfiguration.code: {
      std::string note;
      give(p, lookup(s, take<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(p), &note));
      return unchanged(note);
    }
    case kv::SetAudioEncoderConfiguration.code:
      return replaceconfiguration(s, take<ONVIF_AUDIO_ENCODER_CONFIGURATION_S>(p));
    case kv::GetAudioEncoderConfigurationOptions.code: {
      const auto r = take<ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S>(p);
      auto o = s.audioEncoderConfigurationOptions;
      std::memcpy(o.ConfigurationToken, r.ConfigurationToken, sizeof o.ConfigurationToken);
      std::memcpy(o.ProfileToken, r.ProfileToken, sizeof o.ProfileToken);
      give(p, o);
      return ok();
    }
    case kv::GetStreamUri.code: give(p, s.streamUri); return ok();
    case kv::Command112.code:
    case kv::Command113.code:
    case kv::Command114.code:
    case kv::Command115.code:
      return unchanged("accepted " + std::to_string(p.size()) + " bytes; this camera has no use for them");
    case kv::Command255.code: {
      const auto m = take<ONVIF_TEXT_MESSAGE_S>(p);
      std::size_t length = strnlen(m.Text, sizeof m.Text);
      if (m.Length >= 0 && static_cast<std::size_t>(m.Length) < length) length = static_cast<std::size_t>(m.Length);
      return unchanged("message " + inquotes(std::string_view(m.Text, length)));
    }

    // ---- PTZ ----------------------------------------------------------------------
    case kv::GetNodes.code: {
      const std::int32_t selector = take<ONVIF_PTZ_NODE_S>(p).selector;
      ONVIF_PTZ_NODE_S reply{};
      if (listentry(selector, s.ptzNodes.size())) {
        reply = s.ptzNodes[static_cast<std::size_t>(selector)];
        reply.continuation = selector + 1;
      }
      reply.selector = selector;
      give(p, reply);
      return unchanged("selector " + std::to_string(selector) + (reply.continuation ? ": " + inquotes(text(reply.token)) : ": end"));
    }
    case kv::GetPTZConfiguration.code: {
      const auto r = take<ONVIF_PTZ_CONFIGURATION_S>(p);
      const std::int32_t selector = r.selector;
      ONVIF_PTZ_CONFIGURATION_S reply{};
      if (selector == -1) {  // look up the configuration of a node
        const std::string node = text(r.NodeToken);
        if (const PtzConfiguration* c = findif(s.ptzConfigurations, [&](const PtzConfiguration& c) {
              return !node.empty() && text(c.record.NodeToken) == node;
            })) {
          reply = c->record;
          reply.continuation = 1;
        }
      } else if (listentry(selector, s.ptzConfigurations.size())) {
        reply = s.ptzConfigurations[static_cast<std::size_t>(selector)].record;
        reply.continuation = selector + 1;
      }
      reply.selector = selector;
      give(p, reply);
      return unchanged("selector " + std::to_string(selector) + (reply.continuation ? ": " + inquotes(text(reply.token)) : ": none"));
    }
    case kv::GetPTZConfigurationOptions.code: give(p, s.ptzConfigurationOptions); return ok();
    case kv::SetPTZConfiguration.code: {
      auto r = take<ONVIF_PTZ_CONFIGURATION_S>(p);
      const std::string token = text(r.token);
      if (token.empty()) return refused("empty token, nothing changed");
      PtzConfiguration* c =
          findif(s.ptzConfigurations, [&](const PtzConfiguration& c) { return text(c.record.token) == token; });
      if (c == nullptr) return refused("no PTZ configuration " + inquotes(token) + ", nothing changed");
      std::memset(r.ForcePersistence, 0, sizeof r.ForcePersistence);
      r.selector = 0;
      r.continuation = 0;
      c->record = normalized(r);
      return stored("PTZ configuration " + inquotes(token) + " stored");
    }
    case kv::AbsoluteMove.code:
    case kv::RelativeMove.code: {
      const auto r = take<ONVIF_PTZ_MOVE_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      settle(s, now);
      std::int64_t x = r.target.PanTilt.x, y = r.target.PanTilt.y, zoom = r.target.Zoom.x;
      if (command.code == kv::RelativeMove.code) {
        x += s.ptzStatus.Position.PanTilt.x;
        y += s.ptzStatus.Position.PanTilt.y;
        zoom += s.ptzStatus.Position.Zoom.x;
      }
      moveto(s, *head.node, x, y, zoom);
      return stored("moved " + position(s));
    }
    case kv::ContinuousMove.code: {
      const auto r = take<ONVIF_PTZ_CONTINUOUS_MOVE_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      const bool pantilt = r.Velocity.PanTilt.x != 0 || r.Velocity.PanTilt.y != 0;
      const bool zoom = r.Velocity.Zoom.x != 0;
      settext(s.ptzStatus.MoveStatus.PanTilt, pantilt ? "MOVING" : "IDLE");
      settext(s.ptzStatus.MoveStatus.Zoom, zoom ? "MOVING" : "IDLE");
      const std::int64_t timeout = durationms(text(r.Timeout));
      s.ptzMoveEnds = (pantilt || zoom) && timeout > 0 ? now + timeout : 0;
      return stored(pantilt || zoom ? "moving" + (timeout > 0 ? " for " + text(r.Timeout) : std::string(" until stopped"))
                                    : "zero velocity: stopped");
    }
    case kv::PTZStop.code: {
      const auto r = take<ONVIF_PTZ_STOP_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      settle(s, now);
      bool pantilt = r.PanTilt != 0, zoom = r.Zoom != 0;
      if (!pantilt && !zoom) pantilt = zoom = true;  // neither named: stop both
      if (pantilt) settext(s.ptzStatus.MoveStatus.PanTilt, "IDLE");
      if (zoom) settext(s.ptzStatus.MoveStatus.Zoom, "IDLE");
      if (text(s.ptzStatus.MoveStatus.PanTilt) == "IDLE" && text(s.ptzStatus.MoveStatus.Zoom) == "IDLE")
        s.ptzMoveEnds = 0;
      return stored(std::string("stopped") + (pantilt ? " pan-tilt" : "") + (zoom ? " zoom" : ""));
    }
    case kv::GetPTZStatus.code: {
      ONVIF_PTZ_STATUS_S r = s.ptzStatus;
      if (s.ptzMoveEnds != 0 && now >= s.ptzMoveEnds) {  // the timed move has ended
        settext(r.MoveStatus.PanTilt, "IDLE");
        settext(r.MoveStatus.Zoom, "IDLE");
      }
      settext(r.UtcTime, isotime(now));
      give(p, r);
      return ok();
    }
    case kv::SetPreset.code: {
      const auto r = take<ONVIF_PTZ_PRESET_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      const std::string token = text(r.PresetToken), name = text(r.PresetName);
      if (!token.empty()) {
        ONVIF_PTZ_PRESET_S* e = findpreset(s, r);
        if (e == nullptr) return refused("no preset " + inquotes(token) + ", nothing changed");
        e->listedPosition = s.ptzStatus.Position;
        if (!name.empty()) settext(e->PresetName, name);
        return stored("preset " + inquotes(token) + " set " + position(s));
      }
      const std::int32_t maximum = head.node->MaximumNumberOfPresets;
      const std::size_t limit = std::min<std::size_t>(kMaxPresets, maximum > 0 ? static_cast<std::size_t>(maximum) : 0);
      if (s.ptzPresets.size() >= limit) return refused("preset table full, nothing changed");
      std::string fresh;
      for (int n = 1; fresh.empty(); ++n) {
        const std::string candidate = "Preset_" + std::to_string(n);
        if (!findif(s.ptzPresets, [&](const ONVIF_PTZ_PRESET_S& e) { return text(e.PresetToken) == candidate; }))
          fresh = candidate;
      }
      ONVIF_PTZ_PRESET_S e{};
      settext(e.PresetToken, fresh);
      settext(e.PresetName, name.empty() ? fresh : name);
      e.listedPosition = s.ptzStatus.Position;
      s.ptzPresets.push_back(e);
      return stored("preset " + inquotes(fresh) + " created " + position(s));
    }
    case kv::GetPresets.code: {
      const std::int32_t selector = take<ONVIF_PTZ_PRESET_S>(p).selector;
      ONVIF_PTZ_PRESET_S reply{};
      if (listentry(selector, s.ptzPresets.size())) {
        reply = s.ptzPresets[static_cast<std::size_t>(selector)];
        std::memcpy(reply.listedToken, reply.PresetToken, sizeof reply.listedToken);
        reply.continuation = selector + 1;
      }
      reply.selector = selector;
      give(p, reply);
      return unchanged("selector " + std::to_string(selector) +
                       (reply.continuation ? ": " + inquotes(text(reply.PresetToken)) : ": end"));
    }
    case kv::GotoPreset.code:
    case kv::RemovePreset.code: {
      const auto r = take<ONVIF_PTZ_PRESET_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      ONVIF_PTZ_PRESET_S* e = findpreset(s, r);
      const std::string named = text(r.PresetToken).empty() ? text(r.PresetName) : text(r.PresetToken);
      if (e == nullptr) {
        if (command.code == kv::RemovePreset.code) return unchanged("no preset " + inquotes(named) + ", none to remove");
        return refused("no preset " + inquotes(named) + ", nothing changed");
      }
      if (command.code == kv::RemovePreset.code) {
        const std::string token = text(e->PresetToken);
        s.ptzPresets.erase(s.ptzPresets.begin() + (e - s.ptzPresets.data()));
        return stored("preset " + inquotes(token) + " removed");
      }
      const ONVIF_PTZ_VECTOR_S target = e->listedPosition;
      moveto(s, *head.node, target.PanTilt.x, target.PanTilt.y, target.Zoom.x);
      return stored("moved to preset " + inquotes(text(e->PresetToken)) + " " + position(s));
    }
    case kv::GotoHomePosition.code:
    case kv::SetHomePosition.code: {
      const auto r = take<ONVIF_PTZ_PRESET_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      if (head.node->HomeSupported == 0) return refused("the node has no home position, nothing changed");
      if (command.code == kv::SetHomePosition.code) {
        s.ptzHomePosition = s.ptzStatus.Position;
        return stored("home position set " + position(s));
      }
      const ONVIF_PTZ_VECTOR_S home = s.ptzHomePosition;
      moveto(s, *head.node, home.PanTilt.x, home.PanTilt.y, home.Zoom.x);
      return stored("moved home " + position(s));
    }
    case kv::SendAuxiliaryCommand.code: {
      const auto r = take<ONVIF_PTZ_AUXILIARY_S>(p);
      Head head;
      std::string note;
      if (!headof(s, text(r.ProfileToken), &head, &note)) return refused(note);
      const std::string data = text(r.AuxiliaryData);
      const std::string listed = " " + text(head.node->AuxiliaryCommands) + " ";
      const bool known = !data.empty() && listed.find(" " + data + " ") != std::string::npos;
      if (!known) return refused("auxiliary command " + inquotes(data) + " not supported by the node");
      return unchanged("auxiliary command " + inquotes(data) + " done");
    }

    // ---- imaging ------------------------------------------------------------------
    case kv::GetImagingSettings.code: {
      const std::string token = text(take<ONVIF_IMAGING_SETTINGS_S>(p).VideoSourceToken);
      const ONVIF_VIDEO_SOURCE_S* v =
          token.empty() ? (s.videoSources.empty() ? nullptr : &s.videoSources[0]) : bytoken(s.videoSources, token);
      ONVIF_IMAGING_SETTINGS_S r{};
      if (v != nullptr) r = v->Imaging;
      settext(r.VideoSourceToken, v != nullptr ? text(v->token) : token);
      give(p, r);
      return v != nullptr ? ok() : unchanged("no video source " + inquotes(token));
    }
    case kv::SetImagingSettings.code: {
      auto r = take<ONVIF_IMAGING_SETTINGS_S>(p);
      const std::string token = text(r.VideoSourceToken);
      if (token.empty()) return refused("empty video source token, nothing changed");
      ONVIF_VIDEO_SOURCE_S* v = bytoken(s.videoSources, token);
      if (v == nullptr) return refused("no video source " + inquotes(token) + ", nothing changed");
      std::memset(r.VideoSourceToken, 0, sizeof r.VideoSourceToken);
      v->Imaging = normalized(r);
      return stored("imaging settings of " + inquotes(token) + " stored");
    }
    case kv::GetImagingOptions.code:
      give(p, forsource(s.imagingOptions, text(take<ONVIF_IMAGING_OPTIONS_S>(p).VideoSourceToken)));
      return ok();
    case kv::GetMoveOptions.code:
      give(p, forsource(s.imagingMoveOptions, text(take<ONVIF_IMAGING_MOVE_OPTIONS_S>(p).VideoSourceToken)));
      return ok();
    case kv::GetImagingStatus.code:
      give(p, forsource(s.imagingStatus, text(take<ONVIF_IMAGING_STATUS_S>(p).VideoSourceToken)));
      return ok();
    case kv::ImagingMove.code: {
      const auto r = take<ONVIF_IMAGING_MOVE_S>(p);  // the reply is the request, unchanged
      const std::string token = text(r.VideoSourceToken);
      if (token.empty()) return refused("empty video source token, nothing changed");
      if (bytoken(s.videoSources, token) == nullptr)
        return refused("no video source " + inquotes(token) + ", nothing changed");
      const records::Range range = forsource(s.imagingMoveOptions, token).Absolute.Position;
      ONVIF_IMAGING_STATUS_S& st = focusstatus(s, token);
      std::string what;
      if (r.Continuous.Speed != 0) {
        settext(st.MoveStatus, "MOVING");
        what = "focus moving at speed " + std::to_string(r.Continuous.Speed);
      } else {
        const std::int64_t target =
            r.Relative.Distance != 0 ? static_cast<std::int64_t>(st.Position) + r.Relative.Distance : r.Absolute.Position;
        st.Position = range.Min == 0 && range.Max == 0 ? static_cast<std::int32_t>(target) : clampto(target, range);
        settext(st.MoveStatus, "IDLE");
        what = "focus at " + std::to_string(st.Position);
      }
      return stored(what);
    }
    case kv::ImagingStop.code: {
      const std::string token = text(take<ONVIF_IMAGING_MOVE_OPTIONS_S>(p).VideoSourceToken);
      if (token.empty()) return refused("empty video source token, nothing changed");
      if (bytoken(s.videoSources, token) == nullptr)
        return refused("no video source " + inquotes(token) + ", nothing changed");
      ONVIF_IMAGING_STATUS_S& st = focusstatus(s, token);
      if (text(st.MoveStatus) == "IDLE") return unchanged("focus not moving");
      settext(st.MoveStatus, "IDLE");
      return stored("focus stopped at " + std::to_string(st.Position));
    }

    // ---- events -------------------------------------------------------------------
    case kv::CreatePullPointSubscription.code: return unchanged("pull-point subscription created");
    case kv::PullMessages.code: {
      // The queued event (configd event), or none: an empty topic.
      ONVIF_EVENT_MESSAGES_S m{};
      if (context.event != nullptr) m = *context.event;
      settext(m.Timeout, "");
      settext(m.MessageLimit, "");
      settext(m.CurrentTime, isotime(now));
      settext(m.TerminationTime, isotime(now + 60000));
      if (text(m.UtcTime).empty()) settext(m.UtcTime, isotime(now));
      give(p, m);
      return ok();
    }
    case kv::SetSynchronizationPoint.code: return unchanged("synchronization point: current states sent again");
    case kv::GetEventProperties.code: give(p, s.eventProperties); return ok();
  }
  // Every row of the catalogue has a case above; the server refuses other codes.
  p.assign(static_cast<std::size_t>(command.response), '\0');
  return unchanged("no action for this command");
}

}  // namespace configd
