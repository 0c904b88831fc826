// PTZ nodes and configurations: GetNodes, GetConfigurations,
// GetConfiguration, GetConfigurationOptions, SetConfiguration.
#include <cstring>
#include <string_view>

#include "ipc/kv.h"
#include "services/ptz/ptz.h"
#include "services/ptz/ptzcommon.h"

namespace ptz {

namespace {

using cgi::Outcome;
using cgi::Request;

constexpr const char kSpace2D[] =
    "<tt:%s><tt:Space2DDescription><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "<tt:YRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:YRange></tt:Space2DDescription></tt:%s>";
constexpr const char kSpace1D[] =
    "<tt:%s><tt:Space1DDescription><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "</tt:Space1DDescription></tt:%s>";

// The node token goes out twice: as DeviceEntity, and as the token attribute
// that clients read.
constexpr const char kNodeStart[] =
    "<tt:PTZNode DeviceEntity=\"%s\" token=\"%s\"><tt:Name>%s</tt:Name><tt:SupportedPTZSpaces><tt:PTZSpaces>";
constexpr const char kNodeEnd[] =
    "</tt:PTZSpaces></tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>%d</tt:MaximumNumberOfPresets>"
    "<tt:HomeSupported>%d</tt:HomeSupported><tt:AuxiliaryCommands>%s</tt:AuxiliaryCommands></tt:PTZNode>";

// Likewise the configuration token: ConfigurationEntity and token.
constexpr const char kConfiguration[] =
    "<tt:PTZConfigurations ConfigurationEntity=\"%s\" token=\"%s\"><tt:NodeToken>%s</tt:NodeToken>"
    "<tt:DefaultAbsolutePantTiltPositionSpace>%s</tt:DefaultAbsolutePantTiltPositionSpace>"
    "<tt:DefaultAbsoluteZoomPositionSpace>%s</tt:DefaultAbsoluteZoomPositionSpace>"
    "<tt:DefaultRelativePanTiltTranslationSpace>%s</tt:DefaultRelativePanTiltTranslationSpace>"
    "<tt:DefaultRelativeZoomTranslationSpace>%s</tt:DefaultRelativeZoomTranslationSpace>"
    "<tt:DefaultContinuousPanTiltVelocitySpace>%s</tt:DefaultContinuousPanTiltVelocitySpace>"
    "<tt:DefaultContinuousZoomVelocitySpace>%s</tt:DefaultContinuousZoomVelocitySpace>"
    "<tt:DefaultPTZSpeed><tt:PanTilt><tt:x>%d</tt:x><tt:y>%d</tt:y><tt:space>%s</tt:space></tt:PanTilt>"
    "<tt:Zoom><tt:x>%d</tt:x><tt:space>%s</tt:space></tt:Zoom></tt:DefaultPTZSpeed>"
    "<tt:DefaultPTZTimeout>%s</tt:DefaultPTZTimeout>"
    "<tt:PanTiltLimits><tt:Range><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "<tt:YRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>"
    "<tt:ZoomLimits><tt:Range><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "</tt:Range></tt:ZoomLimits></tt:PTZConfigurations>";

constexpr const char kOptionsStart[] = "<tt:PTZConfigurationOptions><tt:Spaces>";
constexpr const char kOptionsEnd[] = "</tt:Spaces><tt:PTZTimeout>%s</tt:PTZTimeout></tt:PTZConfigurationOptions>";

// The standard form: each space is itself the description, tokens are
// attributes, the speed a vector of attributes, optional texts the daemon
// leaves empty are left out.
constexpr const char kSpace2DStandard[] =
    "<tt:%s><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "<tt:YRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:YRange></tt:%s>";
constexpr const char kSpace1DStandard[] =
    "<tt:%s><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange></tt:%s>";
constexpr const char kNodeStandardStart[] =
    "<tptz:PTZNode token=\"%s\"><tt:Name>%s</tt:Name><tt:SupportedPTZSpaces>";
constexpr const char kNodeStandardMiddle[] =
    "</tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>%d</tt:MaximumNumberOfPresets>"
    "<tt:HomeSupported>%s</tt:HomeSupported>";
constexpr const char kAuxiliaryCommandStandard[] = "<tt:AuxiliaryCommands>%.*s</tt:AuxiliaryCommands>";
constexpr const char kNodeStandardEnd[] = "</tptz:PTZNode>";
// The configuration record has no name or use count: the configuration is
// named by its token, and the use count goes out as 0.
constexpr const char kConfigurationStandardStart[] =
    "<tptz:PTZConfiguration token=\"%s\"><tt:Name>%s</tt:Name><tt:UseCount>0</tt:UseCount>"
    "<tt:NodeToken>%s</tt:NodeToken>"
    "<tt:DefaultAbsolutePantTiltPositionSpace>%s</tt:DefaultAbsolutePantTiltPositionSpace>"
    "<tt:DefaultAbsoluteZoomPositionSpace>%s</tt:DefaultAbsoluteZoomPositionSpace>"
    "<tt:DefaultRelativePanTiltTranslationSpace>%s</tt:DefaultRelativePanTiltTranslationSpace>"
    "<tt:DefaultRelativeZoomTranslationSpace>%s</tt:DefaultRelativeZoomTranslationSpace>"
    "<tt:DefaultContinuousPanTiltVelocitySpace>%s</tt:DefaultContinuousPanTiltVelocitySpace>"
    "<tt:DefaultContinuousZoomVelocitySpace>%s</tt:DefaultContinuousZoomVelocitySpace><tt:DefaultPTZSpeed>";
constexpr const char kConfigurationStandardSpeedEnd[] = "</tt:DefaultPTZSpeed>";
constexpr const char kConfigurationStandardTimeout[] = "<tt:DefaultPTZTimeout>%s</tt:DefaultPTZTimeout>";
constexpr const char kConfigurationStandardEnd[] =
    "<tt:PanTiltLimits><tt:Range><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "<tt:YRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>"
    "<tt:ZoomLimits><tt:Range><tt:URI>%s</tt:URI><tt:XRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:XRange>"
    "</tt:Range></tt:ZoomLimits></tptz:PTZConfiguration>";
// The daemon gives one timeout, the longest; the range starts at zero.
constexpr const char kOptionsStandardStart[] = "<tptz:PTZConfigurationOptions><tt:Spaces>";
constexpr const char kOptionsStandardEnd[] =
    "</tt:Spaces><tt:PTZTimeout><tt:Min>PT0S</tt:Min><tt:Max>%s</tt:Max></tt:PTZTimeout>"
    "</tptz:PTZConfigurationOptions>";
constexpr const char kZeroDuration[] = "PT0S";

constexpr const char kGetNodesStandard[] = PTZ_STANDARD_DOCUMENT("<tptz:GetNodesResponse>%-s</tptz:GetNodesResponse>");
constexpr const char kGetConfigurationsStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:GetConfigurationsResponse>%-s</tptz:GetConfigurationsResponse>");
constexpr const char kGetConfigurationStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:GetConfigurationResponse>%-s</tptz:GetConfigurationResponse>");
constexpr const char kGetConfigurationOptionsStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:GetConfigurationOptionsResponse>%-s</tptz:GetConfigurationOptionsResponse>");
constexpr const char kSetConfigurationStandard[] =
    PTZ_STANDARD_DOCUMENT("<tptz:SetConfigurationResponse></tptz:SetConfigurationResponse>");

constexpr const char kGetNodesResponse[] = PTZ_DOCUMENT("<tds:GetNodesResponse>%-s</tds:GetNodesResponse>");
constexpr const char kGetConfigurationsResponse[] =
    PTZ_DOCUMENT("<tds:GetConfigurationsResponse>%-s</tds:GetConfigurationsResponse>");
constexpr const char kGetConfigurationResponse[] =
    PTZ_DOCUMENT("<tds:GetConfigurationResponse>%-s</tds:GetConfigurationResponse>");
constexpr const char kGetConfigurationOptionsResponse[] =
    PTZ_DOCUMENT("<tds:GetConfigurationOptionsResponse>%-s</tds:GetConfigurationOptionsResponse>");
constexpr const char kSetConfigurationResponse[] =
    PTZ_DOCUMENT("<tds:SetConfigurationResponse></tds:SetConfigurationResponse>");

// The generic range's ends, which the standard form gives for every space
// and limit: the daemon's ranges are what the generic values map onto.
int genericlow(Generic g) { return g == Generic::symmetric ? -1 : 0; }
constexpr int kGenericHigh = 1;

bool space2d(soapxml::Writer& w, const char* name, records::PanTiltSpace& s, bool standard) {
  if (standard)
    return w.printf(kSpace2DStandard, name, soapxml::fieldstr(s.URI), -1, kGenericHigh, -1, kGenericHigh, name);
  return w.printf(kSpace2D, name, soapxml::fieldstr(s.URI), s.XRange.Min, s.XRange.Max, s.YRange.Min, s.YRange.Max,
                  name);
}

bool space1d(soapxml::Writer& w, const char* name, records::LinearSpace& s, bool standard, Generic generic) {
  if (standard)
    return w.printf(kSpace1DStandard, name, soapxml::fieldstr(s.URI), genericlow(generic), kGenericHigh, name);
  return w.printf(kSpace1D, name, soapxml::fieldstr(s.URI), s.XRange.Min, s.XRange.Max, name);
}

bool formatnode(soapxml::Writer& w, ONVIF_PTZ_NODE_S& n) {
  const char* token = soapxml::fieldstr(n.token);
  return w.printf(kNodeStart, token, token, soapxml::fieldstr(n.Name)) && writespaces(w, n.SupportedPTZSpaces, false) &&
         w.printf(kNodeEnd, n.MaximumNumberOfPresets, static_cast<int>(n.HomeSupported),
                  soapxml::fieldstr(n.AuxiliaryCommands));
}

bool formatconfiguration(soapxml::Writer& w, ONVIF_PTZ_CONFIGURATION_S& c) {
  const char* token = soapxml::fieldstr(c.token);
  ONVIF_PTZ_VECTOR_S& speed = c.DefaultPTZSpeed;
  return w.printf(kConfiguration, token, token, soapxml::fieldstr(c.NodeToken),
                  soapxml::fieldstr(c.DefaultAbsolutePantTiltPositionSpace),
                  soapxml::fieldstr(c.DefaultAbsoluteZoomPositionSpace),
                  soapxml::fieldstr(c.DefaultRelativePanTiltTranslationSpace),
                  soapxml::fieldstr(c.DefaultRelativeZoomTranslationSpace),
                  soapxml::fieldstr(c.DefaultContinuousPanTiltVelocitySpace),
                  soapxml::fieldstr(c.DefaultContinuousZoomVelocitySpace), speed.PanTilt.x, speed.PanTilt.y,
                  soapxml::fieldstr(speed.PanTilt.space), speed.Zoom.x, soapxml::fieldstr(speed.Zoom.space),
                  soapxml::fieldstr(c.DefaultPTZTimeout), soapxml::fieldstr(c.PanTiltLimits.Range.URI),
                  c.PanTiltLimits.XRange.Min, c.PanTiltLimits.XRange.Max, c.PanTiltLimits.YRange.Min,
                  c.PanTiltLimits.YRange.Max, soapxml::fieldstr(c.ZoomLimits.Range.URI), c.ZoomLimits.XRange.Min,
                  c.ZoomLimits.XRange.Max);
}

// The auxiliary commands, one element for each blank-separated command of
// the daemon's list.
bool auxiliarycommands(soapxml::Writer& w, char (&list)[sizeof ONVIF_PTZ_NODE_S::AuxiliaryCommands]) {
  std::string_view rest = soapxml::fieldstr(list);
  while (!rest.empty()) {
    std::size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \t\r\n");
    if (end == std::string_view::npos) end = rest.size();
    if (!w.printf(kAuxiliaryCommandStandard, static_cast<int>(end), rest.data())) return false;
    rest.remove_prefix(end);
  }
  return true;
}

bool formatnodestandard(soapxml::Writer& w, ONVIF_PTZ_NODE_S& n) {
  return w.printf(kNodeStandardStart, soapxml::fieldstr(n.token), soapxml::fieldstr(n.Name)) &&
         writespaces(w, n.SupportedPTZSpaces, true) &&
         w.printf(kNodeStandardMiddle, n.MaximumNumberOfPresets, n.HomeSupported != 0 ? "true" : "false") &&
         auxiliarycommands(w, n.AuxiliaryCommands) && w.put(kNodeStandardEnd);
}

bool formatconfigurationstandard(soapxml::Writer& w, ONVIF_PTZ_CONFIGURATION_S& c) {
  Axes axes{};
  findnodeaxes(c.NodeToken, axes);
  const char* timeout = soapxml::fieldstr(c.DefaultPTZTimeout);
  return w.printf(kConfigurationStandardStart, soapxml::fieldstr(c.token), soapxml::fieldstr(c.token),
                  soapxml::fieldstr(c.NodeToken),
                  soapxml::fieldstr(c.DefaultAbsolutePantTiltPositionSpace),
                  soapxml::fieldstr(c.DefaultAbsoluteZoomPositionSpace),
                  soapxml::fieldstr(c.DefaultRelativePanTiltTranslationSpace),
                  soapxml::fieldstr(c.DefaultRelativeZoomTranslationSpace),
                  soapxml::fieldstr(c.DefaultContinuousPanTiltVelocitySpace),
                  soapxml::fieldstr(c.DefaultContinuousZoomVelocitySpace)) &&
         writegenericvector(w, c.DefaultPTZSpeed, axes.speed) && w.put(kConfigurationStandardSpeedEnd) &&
         (*timeout == 0 || w.printf(kConfigurationStandardTimeout, timeout)) &&
         w.printf(kConfigurationStandardEnd, soapxml::fieldstr(c.PanTiltLimits.Range.URI), -1, kGenericHigh, -1,
                  kGenericHigh, soapxml::fieldstr(c.ZoomLimits.Range.URI), 0, kGenericHigh);
}

}  // namespace

namespace {

// The configuration of that token, by the list protocol from selector 0.
// Returns whether it was found.
bool findconfiguration(const char (&wanted)[sizeof ONVIF_PTZ_CONFIGURATION_S::token],
                       ONVIF_PTZ_CONFIGURATION_S& configuration) {
  int selector = 0;
  for (int count = 0; count < cgi::kMaxListEntries; ++count) {
    const int next = KV_GetPTZConfiguration(&configuration, selector);
    if (next == 0) return false;
    if (std::strncmp(configuration.token, wanted, sizeof wanted) == 0) return true;
    selector = next;
  }
  return false;
}

// A limit of the standard form: a generic value in daemon units of axis.
bool readlimit(Request& r, const char* name, const char* path, const Axis& axis, std::int32_t* out) {
  if (cgi::readvalue(r, name, path) <= 0) return false;
  *out = todaemon(decimalmicros(r.valuebuf), axis);
  return true;
}

// The rest of SetConfiguration in the standard form: the default speed in
// the node's speed spaces, the limits in the configuration's present ones (a
// client that sends back the -1 to 1 it was given leaves them as they are).
Outcome setconfigurationstandard(Request& r, ONVIF_PTZ_CONFIGURATION_S& c, const VectorAt& speed) {
  Axes axes{};
  findnodeaxes(c.NodeToken, axes);
  readgenericvector(r, speed, c.DefaultPTZSpeed, axes.speed);
  readtext(r, "DefaultPTZTimeout", nullptr, c.DefaultPTZTimeout);
  ONVIF_PTZ_CONFIGURATION_S present{};
  if (findconfiguration(c.token, present)) limitaxes(present, axes);
  std::int32_t n;
  readtext(r, "URI", "/PanTiltLimits/Range/", c.PanTiltLimits.Range.URI);
  if (readlimit(r, "Min", "/PanTiltLimits/Range/XRange/", axes.position.x, &n)) c.PanTiltLimits.XRange.Min = n;
  if (readlimit(r, "Max", "/PanTiltLimits/Range/XRange/", axes.position.x, &n)) c.PanTiltLimits.XRange.Max = n;
  if (readlimit(r, "Min", "/PanTiltLimits/Range/YRange/", axes.position.y, &n)) c.PanTiltLimits.YRange.Min = n;
  if (readlimit(r, "Max", "/PanTiltLimits/Range/YRange/", axes.position.y, &n)) c.PanTiltLimits.YRange.Max = n;
  readtext(r, "URI", "/ZoomLimits/Range/", c.ZoomLimits.Range.URI);
  if (readlimit(r, "Min", "/ZoomLimits/Range/XRange/", axes.position.zoom, &n)) c.ZoomLimits.XRange.Min = n;
  if (readlimit(r, "Max", "/ZoomLimits/Range/XRange/", axes.position.zoom, &n)) c.ZoomLimits.XRange.Max = n;
  KV_SetPTZConfiguration(&c);
  soapxml::copyfield(r.response, kSetConfigurationStandard);
  return Outcome::nextpair;
}

}  // namespace

bool writespaces(soapxml::Writer& w, ONVIF_PTZ_SPACES_S& s, bool standard) {
  return space2d(w, "AbsolutePanTiltPositionSpace", s.AbsolutePanTiltPositionSpace, standard) &&
         space1d(w, "AbsoluteZoomPositionSpace", s.AbsoluteZoomPositionSpace, standard, Generic::unit) &&
         space2d(w, "RelativePanTiltTranslationSpace", s.RelativePanTiltTranslationSpace, standard) &&
         space1d(w, "RelativeZoomTranslationSpace", s.RelativeZoomTranslationSpace, standard, Generic::symmetric) &&
         space2d(w, "ContinuousPanTiltVelocitySpace", s.ContinuousPanTiltVelocitySpace, standard) &&
         space1d(w, "ContinuousZoomVelocitySpace", s.ContinuousZoomVelocitySpace, standard, Generic::symmetric) &&
         space1d(w, "PanTiltSpeedSpace", s.PanTiltSpeedSpace, standard, Generic::unit) &&
         space1d(w, "ZoomSpeedSpace", s.ZoomSpeedSpace, standard, Generic::unit);
}

Outcome GetNodes(Request& r) {
  ONVIF_PTZ_NODE_S node{};
  // The schema's GetNodes has no arguments: in the standard form the node
  // token and name are optional, and the nodes are listed without them.
  const bool standard = cgi::standard(r);
  if (cgi::readvalue(r, "NodeToken") > 0)
    cgi::storetext(r, node.token);
  else if (!standard)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoNodeToken, kReasonNoNodeToken,
                       kNoSuchNode);
  if (cgi::readvalue(r, "NodeName") > 0)
    cgi::storetext(r, node.Name);
  else if (!standard)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoNodeName, kReasonNoNodeName,
                       kNoSuchNode);

  std::memset(r.response, 0, sizeof r.response);
  soapxml::Writer collected(r.response,
                            standard ? fragmentroom(kGetNodesStandard) : fragmentroom(kGetNodesResponse));
  listentries(r, node, KV_GetNodes, standard ? formatnodestandard : formatnode, collected);
  if (collected.length() < kMinListText) return failnoentity(r);
  std::memcpy(r.work, r.response, sizeof r.work);
  soapxml::formatinto(r.response, sizeof r.response, standard ? kGetNodesStandard : kGetNodesResponse, r.work);
  return Outcome::respond;
}

Outcome GetConfigurations(Request& r) {
  ONVIF_PTZ_CONFIGURATION_S configuration{};
  const bool standard = cgi::standard(r);
  std::memset(r.response, 0, sizeof r.response);
  soapxml::Writer collected(r.response, standard ? fragmentroom(kGetConfigurationsStandard)
                                                 : fragmentroom(kGetConfigurationsResponse));
  listentries(r, configuration, KV_GetPTZConfiguration, standard ? formatconfigurationstandard : formatconfiguration,
              collected);
  if (collected.length() < kMinListText) return failnoentity(r);
  std::memcpy(r.work, r.response, sizeof r.work);
  soapxml::formatinto(r.response, sizeof r.response,
                      standard ? kGetConfigurationsStandard : kGetConfigurationsResponse, r.work);
  return Outcome::respond;
}

Outcome GetConfiguration(Request& r) {
  ONVIF_PTZ_CONFIGURATION_S configuration{};
  if (cgi::readvalue(r, "NodeToken") > 0) {
    cgi::storetext(r, configuration.NodeToken);
    if (KV_GetPTZConfiguration(&configuration, -1) == 0) return failnoconfiguration(r);
  } else if (cgi::standard(r) && cgi::readvalue(r, "PTZConfigurationToken") > 0) {
    // The schema names the configuration by its token, which the daemon's
    // lookup does not take: the list is walked until the token is found.
    char wanted[sizeof configuration.token] = {};
    cgi::storetext(r, wanted);
    if (!findconfiguration(wanted, configuration)) return failnoconfiguration(r);
  } else {
    return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal,
                       cgi::subsubcode::kNoNodeToken, kReasonNoConfiguration, kNoSuchConfiguration);
  }
  soapxml::Writer fragment(r.work);
  if (cgi::standard(r)) {
    formatconfigurationstandard(fragment, configuration);
    soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationStandard, r.work);
    return Outcome::respond;
  }
  formatconfiguration(fragment, configuration);
  soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationResponse, r.work);
  return Outcome::respond;
}

Outcome GetConfigurationOptions(Request& r) {
  if (cgi::readvalue(r, "ConfigurationToken") <= 0)
    return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal,
                       cgi::subsubcode::kNoNodeToken, kReasonNoOptions, kNoSuchOptions);
  ONVIF_PTZ_CONFIGURATION_OPTIONS_S options{};
  KV_GetPTZConfigurationOptions(&options);
  soapxml::Writer fragment(r.work);
  if (cgi::standard(r)) {
    const char* timeout = soapxml::fieldstr(options.PTZTimeout);
    fragment.put(kOptionsStandardStart) && writespaces(fragment, options.Spaces, true) &&
        fragment.printf(kOptionsStandardEnd, *timeout != 0 ? timeout : kZeroDuration);
    soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationOptionsStandard, r.work);
    return Outcome::nextpair;
  }
  fragment.put(kOptionsStart) && writespaces(fragment, options.Spaces, false) &&
      fragment.printf(kOptionsEnd, soapxml::fieldstr(options.PTZTimeout));
  soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationOptionsResponse, r.work);
  return Outcome::nextpair;
}

Outcome SetConfiguration(Request& r) {
  ONVIF_PTZ_CONFIGURATION_S c{};
  if (cgi::readvalue(r, "ForcePersistence") <= 0)
    return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal,
                       cgi::subsubcode::kNoConfiguration, kReasonNoConfiguration, kNoSuchConfiguration);
  cgi::storetext(r, c.ForcePersistence);
  readtext(r, "ConfigurationEntity", nullptr, c.token);
  // The schema names the configuration by its token attribute.
  if (cgi::standard(r) && c.token[0] == 0 &&
      soapxml::getxmlattribute(r.text, nullptr, "PTZConfiguration", "token", r.valuebuf,
                               static_cast<int>(sizeof r.valuebuf)) > 0)
    cgi::storetext(r, c.token);
  readtext(r, "NodeToken", nullptr, c.NodeToken);
  readtext(r, "DefaultAbsolutePantTiltPositionSpace", nullptr, c.DefaultAbsolutePantTiltPositionSpace);
  readtext(r, "DefaultAbsoluteZoomPositionSpace", nullptr, c.DefaultAbsoluteZoomPositionSpace);
  readtext(r, "DefaultRelativePanTiltTranslationSpace", nullptr, c.DefaultRelativePanTiltTranslationSpace);
  readtext(r, "DefaultRelativeZoomTranslationSpace", nullptr, c.DefaultRelativeZoomTranslationSpace);
  readtext(r, "DefaultContinuousPanTiltVelocitySpace", nullptr, c.DefaultContinuousPanTiltVelocitySpace);
  readtext(r, "DefaultContinuousZoomVelocitySpace", nullptr, c.DefaultContinuousZoomVelocitySpace);
  const VectorAt speed{"/DefaultPTZSpeed/PanTilt/", "/DefaultPTZSpeed/Zoom/", "/DefaultPTZSpeed/", nullptr};
  if (cgi::standard(r)) return setconfigurationstandard(r, c, speed);
  readvector(r, speed, c.DefaultPTZSpeed);
  readtext(r, "DefaultPTZTimeout", nullptr, c.DefaultPTZTimeout);
  int n;
  readtext(r, "URI", "/PanTiltLimits/Range/", c.PanTiltLimits.Range.URI);
  if (readint(r, "Min", "/PanTiltLimits/Range/XRange/", &n)) c.PanTiltLimits.XRange.Min = n;
  if (readint(r, "Max", "/PanTiltLimits/Range/XRange/", &n)) c.PanTiltLimits.XRange.Max = n;
  if (readint(r, "Min", "/PanTiltLimits/Range/YRange/", &n)) c.PanTiltLimits.YRange.Min = n;
  if (readint(r, "Max", "/PanTiltLimits/Range/YRange/", &n)) c.PanTiltLimits.YRange.Max = n;
  readtext(r, "URI", "/ZoomLimits/Range/", c.ZoomLimits.Range.URI);
  if (readint(r, "Min", "/ZoomLimits/Range/XRange/", &n)) c.ZoomLimits.XRange.Min = n;
  if (readint(r, "Max", "/ZoomLimits/Range/XRange/", &n)) c.ZoomLimits.XRange.Max = n;
  KV_SetPTZConfiguration(&c);
  soapxml::copyfield(r.response, cgi::standard(r) ? kSetConfigurationStandard : kSetConfigurationResponse);
  return Outcome::nextpair;
}

}  // namespace ptz
