// PTZ nodes and configurations: GetNodes, GetConfigurations,
// GetConfiguration, GetConfigurationOptions, SetConfiguration.
#include <cstring>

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

constexpr const char kGetNodesResponse[] = PTZ_DOCUMENT("<tds:GetNodesResponse>%-s</tds:GetNodesResponse>");
constexpr const char kGetConfigurationsResponse[] =
    PTZ_DOCUMENT("<tds:GetConfigurationsResponse>%-s</tds:GetConfigurationsResponse>");
constexpr const char kGetConfigurationResponse[] =
    PTZ_DOCUMENT("<tds:GetConfigurationResponse>%-s</tds:GetConfigurationResponse>");
constexpr const char kGetConfigurationOptionsResponse[] =
    PTZ_DOCUMENT("<tds:GetConfigurationOptionsResponse>%-s</tds:GetConfigurationOptionsResponse>");
constexpr const char kSetConfigurationResponse[] =
    PTZ_DOCUMENT("<tds:SetConfigurationResponse></tds:SetConfigurationResponse>");

bool space2d(soapxml::Writer& w, const char* name, records::PanTiltSpace& s) {
  return w.printf(kSpace2D, name, soapxml::fieldstr(s.URI), s.XRange.Min, s.XRange.Max, s.YRange.Min, s.YRange.Max,
                  name);
}

bool space1d(soapxml::Writer& w, const char* name, records::LinearSpace& s) {
  return w.printf(kSpace1D, name, soapxml::fieldstr(s.URI), s.XRange.Min, s.XRange.Max, name);
}

bool formatnode(soapxml::Writer& w, ONVIF_PTZ_NODE_S& n) {
  const char* token = soapxml::fieldstr(n.token);
  return w.printf(kNodeStart, token, token, soapxml::fieldstr(n.Name)) && writespaces(w, n.SupportedPTZSpaces) &&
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

}  // namespace

bool writespaces(soapxml::Writer& w, ONVIF_PTZ_SPACES_S& s) {
  return space2d(w, "AbsolutePanTiltPositionSpace", s.AbsolutePanTiltPositionSpace) &&
         space1d(w, "AbsoluteZoomPositionSpace", s.AbsoluteZoomPositionSpace) &&
         space2d(w, "RelativePanTiltTranslationSpace", s.RelativePanTiltTranslationSpace) &&
         space1d(w, "RelativeZoomTranslationSpace", s.RelativeZoomTranslationSpace) &&
         space2d(w, "ContinuousPanTiltVelocitySpace", s.ContinuousPanTiltVelocitySpace) &&
         space1d(w, "ContinuousZoomVelocitySpace", s.ContinuousZoomVelocitySpace) &&
         space1d(w, "PanTiltSpeedSpace", s.PanTiltSpeedSpace) && space1d(w, "ZoomSpeedSpace", s.ZoomSpeedSpace);
}

Outcome GetNodes(Request& r) {
  ONVIF_PTZ_NODE_S node{};
  if (cgi::readvalue(r, "NodeToken") <= 0)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoNodeToken, kReasonNoNodeToken,
                       kNoSuchNode);
  cgi::storetext(r, node.token);
  if (cgi::readvalue(r, "NodeName") <= 0)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoNodeName, kReasonNoNodeName,
                       kNoSuchNode);
  cgi::storetext(r, node.Name);

  std::memset(r.response, 0, sizeof r.response);
  soapxml::Writer collected(r.response, fragmentroom(kGetNodesResponse));
  listentries(r, node, KV_GetNodes, formatnode, collected);
  if (collected.length() < kMinListText) return failnoentity(r);
  std::memcpy(r.work, r.response, sizeof r.work);
  soapxml::formatinto(r.response, sizeof r.response, kGetNodesResponse, r.work);
  return Outcome::respond;
}

Outcome GetConfigurations(Request& r) {
  ONVIF_PTZ_CONFIGURATION_S configuration{};
  std::memset(r.response, 0, sizeof r.response);
  soapxml::Writer collected(r.response, fragmentroom(kGetConfigurationsResponse));
  listentries(r, configuration, KV_GetPTZConfiguration, formatconfiguration, collected);
  if (collected.length() < kMinListText) return failnoentity(r);
  std::memcpy(r.work, r.response, sizeof r.work);
  soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationsResponse, r.work);
  return Outcome::respond;
}

Outcome GetConfiguration(Request& r) {
  ONVIF_PTZ_CONFIGURATION_S configuration{};
  if (cgi::readvalue(r, "NodeToken") <= 0)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoNodeToken, kReasonNoConfiguration,
                       kNoSuchConfiguration);
  cgi::storetext(r, configuration.NodeToken);
  if (KV_GetPTZConfiguration(&configuration, -1) == 0) return failnoentity(r);
  soapxml::Writer fragment(r.work);
  formatconfiguration(fragment, configuration);
  soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationResponse, r.work);
  return Outcome::respond;
}

Outcome GetConfigurationOptions(Request& r) {
  if (cgi::readvalue(r, "ConfigurationToken") <= 0)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoNodeToken, kReasonNoOptions,
                       kNoSuchOptions);
  ONVIF_PTZ_CONFIGURATION_OPTIONS_S options{};
  KV_GetPTZConfigurationOptions(&options);
  soapxml::Writer fragment(r.work);
  fragment.put(kOptionsStart) && writespaces(fragment, options.Spaces) &&
      fragment.printf(kOptionsEnd, soapxml::fieldstr(options.PTZTimeout));
  soapxml::formatinto(r.response, sizeof r.response, kGetConfigurationOptionsResponse, r.work);
  return Outcome::nextpair;
}

Outcome SetConfiguration(Request& r) {
  ONVIF_PTZ_CONFIGURATION_S c{};
  if (cgi::readvalue(r, "ForcePersistence") <= 0)
    return cgi::fault3(r, cgi::subcode::kInvalidArgVal, cgi::subsubcode::kNoConfiguration, kReasonNoConfiguration,
                       kNoSuchConfiguration);
  cgi::storetext(r, c.ForcePersistence);
  readtext(r, "ConfigurationEntity", nullptr, c.token);
  readtext(r, "NodeToken", nullptr, c.NodeToken);
  readtext(r, "DefaultAbsolutePantTiltPositionSpace", nullptr, c.DefaultAbsolutePantTiltPositionSpace);
  readtext(r, "DefaultAbsoluteZoomPositionSpace", nullptr, c.DefaultAbsoluteZoomPositionSpace);
  readtext(r, "DefaultRelativePanTiltTranslationSpace", nullptr, c.DefaultRelativePanTiltTranslationSpace);
  readtext(r, "DefaultRelativeZoomTranslationSpace", nullptr, c.DefaultRelativeZoomTranslationSpace);
  readtext(r, "DefaultContinuousPanTiltVelocitySpace", nullptr, c.DefaultContinuousPanTiltVelocitySpace);
  readtext(r, "DefaultContinuousZoomVelocitySpace", nullptr, c.DefaultContinuousZoomVelocitySpace);
  readvector(r, "/DefaultPTZSpeed/PanTilt/", "/DefaultPTZSpeed/Zoom/", c.DefaultPTZSpeed);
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
  soapxml::copyfield(r.response, kSetConfigurationResponse);
  return Outcome::nextpair;
}

}  // namespace ptz
