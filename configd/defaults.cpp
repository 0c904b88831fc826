// The built-in camera that configd starts from without a state file: one
// video source with a main and a sub stream, one audio source, one PTZ head.
#include "configd/recordjson.h"
#include "configd/state.h"

namespace configd {

namespace {

// Read with the state file's own reader, so that it follows the same rules.
// The service addresses and the stream URI name the host configd is told to
// advertise; they are filled in by defaultstate().  The PTZ head counts in
// thousandths of ONVIF's generic ranges for pan and tilt (positions,
// translations, velocities -1000 to 1000, speeds 0 to 1000) and for the zoom
// speed and velocity, in hundredths for the zoom position (0 to 100) and
// translation (-100 to 100): the units in which RelativeMove's decimals
// arrive in the specified form, and onto which the standard form maps its
// generic values.
constexpr const char kDefaultCamera[] = R"json({
  "version": 1,
  "device": {
    "deviceInformation": {
      "Manufacturer": "Configd Cameras", "Model": "IPC-2000", "FirmwareVersion": "2.4.1",
      "SerialNumber": "CD2000-000117", "HardwareId": "IPC-2000-A1"
    },
    "capabilities": {
      "Analytics.RuleSupport": 0, "Analytics.AnalyticsModuleSupport": 0,
      "Network.IPFilter": 1, "Network.ZeroConfiguration": 1, "Network.IPVersion6": 0, "Network.DynDNS": 1,
      "System.DiscoveryResolve": 0, "System.DiscoveryBye": 1, "System.RemoteDiscovery": 0,
      "System.SystemBackup": 1, "System.SystemLogging": 1, "System.FirmwareUpgrade": 1,
      "System.SupportedVersions.Major": 2, "System.SupportedVersions.Minor": 0,
      "IO.InputConnectors": 0, "IO.RelayOutputs": 1,
      "Security.TLS1.1": 0, "Security.TLS1.2": 0, "Security.OnboardKeyGeneration": 0,
      "Security.AccessPolicyConfig": 0, "Security.X.509Token": 0, "Security.SAMLToken": 0,
      "Security.KerberosToken": 0, "Security.RELToken": 0,
      "Events.WSSubscriptionPolicySupport": 0, "Events.WSPullPointSupport": 1,
      "Events.WSPausableSubscriptionManagerInterfaceSupport": 0,
      "Media.RTPMulticast": 1, "Media.RTP_TCP": 1, "Media.RTP_RTSP_TCP": 1
    },
    "hostname": {"FromDHCP": 0, "Name": "ipc-2000"},
    "dns": {"FromDHCP": 0, "SearchDomain": "localdomain", "Type": "IPv4", "IPv4Address": "192.168.0.1",
            "SecondIPv4Address": ""},
    "ntp": {"FromDHCP": 0, "First.Type": "DNS", "First.IPv4Address": "", "First.DNSname": "pool.ntp.org",
            "Second.Type": "", "Second.Address": "", "Second.DNSname": ""},
    "dynamicDNS": {"Type": "NoUpdate", "Name": "", "TTL": "PT1H"},
    "networkInterfaces": [{
      "token": "eth0", "Enabled": 1,
      "Info.Name": "eth0", "Info.HwAddress": "02:1a:2b:3c:4d:5e", "Info.MTU": 1500,
      "AdminSettings.AutoNegotiation": 1, "AdminSettings.Speed": 100, "AdminSettings.Duplex": "Full",
      "OperSettings.AutoNegotiation": 1, "OperSettings.Speed": 100, "OperSettings.Duplex": "Full",
      "Link.InterfaceType": 6,
      "IPv4.Enabled": 1,
      "IPv4.Manual.Address": "192.168.0.120", "IPv4.Manual.PrefixLength": 24,
      "IPv4.LinkLocal.Address": "169.254.17.120", "IPv4.LinkLocal.PrefixLength": 16,
      "IPv4.FromDHCP.Address": "", "IPv4.FromDHCP.PrefixLength": 0,
      "IPv4.DHCP": 0
    }],
    "networkProtocols": [
      {"Name": "HTTP", "Enabled": 1, "Port": 80},
      {"Name": "RTSP", "Enabled": 1, "Port": 554}
    ],
    "networkDefaultGateway": {"IPv4Address": "192.168.0.1", "IPv6Address": ""},
    "zeroConfiguration": {"InterfaceToken": "eth0", "Enabled": 1, "Addresses": "169.254.17.120"},
    "ipAddressFilters": [],
    "systemDateAndTime": {"DateTimeType": "NTP", "DaylightSavings": 0, "TZ": "UTC0",
                          "Hour": 0, "Minute": 0, "Second": 0, "Year": 2024, "Month": 1, "Day": 1},
    "systemBackup": {"Data": ""},
    "supportInformation": {"SupportInformation": "<tt:String>IPC-2000 firmware 2.4.1, configuration daemon configd</tt:String>"},
    "dpAddresses": {"Type": "", "IPv4Address": "", "IPv6Address": "", "DNSname": ""},
    "scopes": [
      {"ScopeDef": 0, "ScopeItem": "onvif://www.onvif.org/type/video_encoder"},
      {"ScopeDef": 0, "ScopeItem": "onvif://www.onvif.org/Profile/Streaming"},
      {"ScopeDef": 0, "ScopeItem": "onvif://www.onvif.org/hardware/IPC-2000"},
      {"ScopeDef": 0, "ScopeItem": "onvif://www.onvif.org/name/IPC-2000"},
      {"ScopeDef": 0, "ScopeItem": "onvif://www.onvif.org/location/country/nowhere"}
    ]
  },
  "media": {
    "profiles": [
      {"token": "Profile_1", "Name": "MainStream",
       "VideoSourceConfiguration": "VideoSourceConfig_1", "AudioSourceConfiguration": "AudioSourceConfig_1",
       "VideoEncoderConfiguration": "VideoEncoderConfig_1", "AudioEncoderConfiguration": "AudioEncoderConfig_1",
       "PTZConfiguration": "PTZConfig_1"},
      {"token": "Profile_2", "Name": "SubStream",
       "VideoSourceConfiguration": "VideoSourceConfig_1", "AudioSourceConfiguration": "AudioSourceConfig_1",
       "VideoEncoderConfiguration": "VideoEncoderConfig_2", "AudioEncoderConfiguration": "AudioEncoderConfig_1",
       "PTZConfiguration": "PTZConfig_1"}
    ],
    "videoSources": [{
      "token": "VideoSource_1", "Framerate": 25, "Resolution.Width": 1920, "Resolution.Height": 1080,
      "Imaging": {
        "BacklightCompensation.Mode": "OFF", "BacklightCompensation.Level": 0,
        "Brightness": 50, "ColorSaturation": 50, "Contrast": 50,
        "Exposure.Mode": "AUTO", "Exposure.Priority": "FrameRate",
        "Exposure.Window.bottom": 1, "Exposure.Window.top": 0, "Exposure.Window.right": 1, "Exposure.Window.left": 0,
        "Exposure.MinExposureTime": 10, "Exposure.MaxExposureTime": 40000,
        "Exposure.MinGain": 0, "Exposure.MaxGain": 100, "Exposure.MinIris": 0, "Exposure.MaxIris": 10,
        "Exposure.ExposureTime": 20000, "Exposure.Gain": 50, "Exposure.Iris": 5,
        "Focus.AutoFocusMode": "AUTO", "Focus.DefaultSpeed": 5, "Focus.NearLimit": 10,
        "IrCutFilter": "AUTO", "Sharpness": 50,
        "WideDynamicRange.Mode": "OFF", "WideDynamicRange.Level": 0,
        "WhiteBalance.Mode": "AUTO", "WhiteBalance.CrGain": 50, "WhiteBalance.CbGain": 50
      }
    }],
    "videoSourceConfigurations": [{
      "token": "VideoSourceConfig_1", "Name": "VideoSourceConfig_1", "SourceToken": "VideoSource_1",
      "Bounds.x": 0, "Bounds.y": 0, "Bounds.width": 1920, "Bounds.height": 1080
    }],
    "videoSourceConfigurationOptions": {
      "BoundsRange.XRange.Min": 0, "BoundsRange.XRange.Max": 1760,
      "BoundsRange.YRange.Min": 0, "BoundsRange.YRange.Max": 990,
      "BoundsRange.WidthRange.Min": 160, "BoundsRange.WidthRange.Max": 1920,
      "BoundsRange.HeightRange.Min": 90, "BoundsRange.HeightRange.Max": 1080,
      "VideoSourceTokensAvailable": "VideoSource_1"
    },
    "videoEncoderConfigurations": [
      {"token": "VideoEncoderConfig_1", "Name": "MainStream", "Encoding": "H264",
       "Resolution.Width": 1920, "Resolution.Height": 1080, "Quality": 80,
       "RateControl.FrameRateLimit": 25, "RateControl.EncodingInterval": 1, "RateControl.BitrateLimit": 4096,
       "MPEG4.GovLength": 0, "MPEG4.Mpeg4Profile": "", "H264.GovLength": 50, "H264.H264Profile": "Main",
       "Multicast.Address.Type": "IPv4", "Multicast.Address.IPv4Address": "239.0.0.10",
       "Multicast.Address.IPv6Address": "", "Multicast.TTL": "1", "Multicast.AutoStart": 0, "Multicast.Port": 5000,
       "SessionTimeout": "PT60S"},
      {"token": "VideoEncoderConfig_2", "Name": "SubStream", "Encoding": "H264",
       "Resolution.Width": 640, "Resolution.Height": 360, "Quality": 60,
       "RateControl.FrameRateLimit": 15, "RateControl.EncodingInterval": 1, "RateControl.BitrateLimit": 512,
       "MPEG4.GovLength": 0, "MPEG4.Mpeg4Profile": "", "H264.GovLength": 30, "H264.H264Profile": "Baseline",
       "Multicast.Address.Type": "IPv4", "Multicast.Address.IPv4Address": "239.0.0.11",
       "Multicast.Address.IPv6Address": "", "Multicast.TTL": "1", "Multicast.AutoStart": 0, "Multicast.Port": 5002,
       "SessionTimeout": "PT60S"}
    ],
    "audioSources": [{"token": "AudioSource_1", "Channels": 1}],
    "audioSourceConfigurations": [{
      "token": "AudioSourceConfig_1", "Name": "AudioSourceConfig_1", "SourceToken": "AudioSource_1"
    }],
    "audioSourceConfigurationOptions": {"InputTokensAvailable": "AudioSource_1"},
    "audioEncoderConfigurations": [{
      "token": "AudioEncoderConfig_1", "Name": "AudioEncoderConfig_1", "Encoding": "G711",
      "Bitrate": 64, "SampleRate": 8,
      "Multicast.Address.Type": "IPv4", "Multicast.Address.IPv4Address": "239.0.0.12",
      "Multicast.Address.IPv6Address": "", "Multicast.TTL": "1", "Multicast.AutoStart": 0, "Multicast.Port": 5004,
      "SessionTimeout": "PT60S"
    }],
    "audioEncoderConfigurationOptions": {"Encoding": "G711", "BitrateList": 64, "SampleRateList": 8},
    "streamUri": {"Uri": "", "InvalidAfterConnect": 0, "InvalidAfterReboot": 0, "Timeout": "PT60S"}
  },
  "ptz": {
    "nodes": [{
      "token": "PTZNode_1", "Name": "PTZNode_1",
      "SupportedPTZSpaces": {
        "AbsolutePanTiltPositionSpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
        "AbsolutePanTiltPositionSpace.XRange.Min": -1000, "AbsolutePanTiltPositionSpace.XRange.Max": 1000,
        "AbsolutePanTiltPositionSpace.YRange.Min": -1000, "AbsolutePanTiltPositionSpace.YRange.Max": 1000,
        "AbsoluteZoomPositionSpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace",
        "AbsoluteZoomPositionSpace.XRange.Min": 0, "AbsoluteZoomPositionSpace.XRange.Max": 100,
        "RelativePanTiltTranslationSpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationGenericSpace",
        "RelativePanTiltTranslationSpace.XRange.Min": -1000, "RelativePanTiltTranslationSpace.XRange.Max": 1000,
        "RelativePanTiltTranslationSpace.YRange.Min": -1000, "RelativePanTiltTranslationSpace.YRange.Max": 1000,
        "RelativeZoomTranslationSpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/TranslationGenericSpace",
        "RelativeZoomTranslationSpace.XRange.Min": -100, "RelativeZoomTranslationSpace.XRange.Max": 100,
        "ContinuousPanTiltVelocitySpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace",
        "ContinuousPanTiltVelocitySpace.XRange.Min": -1000, "ContinuousPanTiltVelocitySpace.XRange.Max": 1000,
        "ContinuousPanTiltVelocitySpace.YRange.Min": -1000, "ContinuousPanTiltVelocitySpace.YRange.Max": 1000,
        "ContinuousZoomVelocitySpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace",
        "ContinuousZoomVelocitySpace.XRange.Min": -1000, "ContinuousZoomVelocitySpace.XRange.Max": 1000,
        "PanTiltSpeedSpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace",
        "PanTiltSpeedSpace.XRange.Min": 0, "PanTiltSpeedSpace.XRange.Max": 1000,
        "ZoomSpeedSpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace",
        "ZoomSpeedSpace.XRange.Min": 0, "ZoomSpeedSpace.XRange.Max": 1000
      },
      "MaximumNumberOfPresets": 32, "HomeSupported": 1, "AuxiliaryCommands": "tt:Wiper|On tt:Wiper|Off"
    }],
    "configurations": [{
      "Name": "PTZConfig_1", "token": "PTZConfig_1", "NodeToken": "PTZNode_1",
      "DefaultAbsolutePantTiltPositionSpace": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
      "DefaultAbsoluteZoomPositionSpace": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace",
      "DefaultRelativePanTiltTranslationSpace": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationGenericSpace",
      "DefaultRelativeZoomTranslationSpace": "http://www.onvif.org/ver10/tptz/ZoomSpaces/TranslationGenericSpace",
      "DefaultContinuousPanTiltVelocitySpace": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace",
      "DefaultContinuousZoomVelocitySpace": "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace",
      "DefaultPTZSpeed": {
        "PanTilt.x": 1000, "PanTilt.y": 1000, "PanTilt.space": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace",
        "Zoom.x": 1000, "Zoom.space": "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace"
      },
      "DefaultPTZTimeout": "PT5S",
      "PanTiltLimits.Range.URI": "",
      "PanTiltLimits.XRange.Min": -1000, "PanTiltLimits.XRange.Max": 1000,
      "PanTiltLimits.YRange.Min": -1000, "PanTiltLimits.YRange.Max": 1000,
      "ZoomLimits.Range.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace",
      "ZoomLimits.XRange.Min": 0, "ZoomLimits.XRange.Max": 100
    }],
    "configurationOptions": {
      "Spaces": {
        "AbsolutePanTiltPositionSpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
        "AbsolutePanTiltPositionSpace.XRange.Min": -1000, "AbsolutePanTiltPositionSpace.XRange.Max": 1000,
        "AbsolutePanTiltPositionSpace.YRange.Min": -1000, "AbsolutePanTiltPositionSpace.YRange.Max": 1000,
        "AbsoluteZoomPositionSpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace",
        "AbsoluteZoomPositionSpace.XRange.Min": 0, "AbsoluteZoomPositionSpace.XRange.Max": 100,
        "RelativePanTiltTranslationSpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationGenericSpace",
        "RelativePanTiltTranslationSpace.XRange.Min": -1000, "RelativePanTiltTranslationSpace.XRange.Max": 1000,
        "RelativePanTiltTranslationSpace.YRange.Min": -1000, "RelativePanTiltTranslationSpace.YRange.Max": 1000,
        "RelativeZoomTranslationSpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/TranslationGenericSpace",
        "RelativeZoomTranslationSpace.XRange.Min": -100, "RelativeZoomTranslationSpace.XRange.Max": 100,
        "ContinuousPanTiltVelocitySpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace",
        "ContinuousPanTiltVelocitySpace.XRange.Min": -1000, "ContinuousPanTiltVelocitySpace.XRange.Max": 1000,
        "ContinuousPanTiltVelocitySpace.YRange.Min": -1000, "ContinuousPanTiltVelocitySpace.YRange.Max": 1000,
        "ContinuousZoomVelocitySpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace",
        "ContinuousZoomVelocitySpace.XRange.Min": -1000, "ContinuousZoomVelocitySpace.XRange.Max": 1000,
        "PanTiltSpeedSpace.URI": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace",
        "PanTiltSpeedSpace.XRange.Min": 0, "PanTiltSpeedSpace.XRange.Max": 1000,
        "ZoomSpeedSpace.URI": "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace",
        "ZoomSpeedSpace.XRange.Min": 0, "ZoomSpeedSpace.XRange.Max": 1000
      },
      "PTZTimeout": "PT60S"
    },
    "status": {
      "Position": {
        "PanTilt.x": 0, "PanTilt.y": 0, "PanTilt.space": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
        "Zoom.x": 0, "Zoom.space": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace"
      },
      "MoveStatus.PanTilt": "IDLE", "MoveStatus.Zoom": "IDLE", "Error": ""
    },
    "continuousMoveEnds": 0,
    "presets": [
      {"PresetName": "Entrance", "PresetToken": "Preset_1",
       "listedPosition": {"PanTilt.x": -1000, "PanTilt.y": 0,
                          "PanTilt.space": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
                          "Zoom.x": 0, "Zoom.space": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace"}},
      {"PresetName": "Parking", "PresetToken": "Preset_2",
       "listedPosition": {"PanTilt.x": 1000, "PanTilt.y": -1000,
                          "PanTilt.space": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
                          "Zoom.x": 100, "Zoom.space": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace"}}
    ],
    "homePosition": {
      "PanTilt.x": 0, "PanTilt.y": 0, "PanTilt.space": "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace",
      "Zoom.x": 0, "Zoom.space": "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace"
    }
  },
  "imaging": {
    "options": [{
      "VideoSourceToken": "VideoSource_1",
      "BacklightCompensation.Mode": "OFF", "BacklightCompensation.Level.Min": 0, "BacklightCompensation.Level.Max": 100,
      "Brightness.Min": 0, "Brightness.Max": 100, "ColorSaturation.Min": 0, "ColorSaturation.Max": 100,
      "Contrast.Min": 0, "Contrast.Max": 100,
      "Exposure.Mode": "AUTO", "Exposure.Priority": "FrameRate",
      "Exposure.MinExposureTime.Min": 10, "Exposure.MinExposureTime.Max": 40000,
      "Exposure.MaxExposureTime.Min": 10, "Exposure.MaxExposureTime.Max": 40000,
      "Exposure.MinGain.Min": 0, "Exposure.MinGain.Max": 100, "Exposure.MaxGain.Min": 0, "Exposure.MaxGain.Max": 100,
      "Exposure.MinIris.Min": 0, "Exposure.MinIris.Max": 10, "Exposure.MaxIris.Min": 0, "Exposure.MaxIris.Max": 10,
      "Exposure.ExposureTime.Min": 10, "Exposure.ExposureTime.Max": 40000,
      "Exposure.Gain.Min": 0, "Exposure.Gain.Max": 100, "Exposure.Iris.Min": 0, "Exposure.Iris.Max": 10,
      "Focus.AutoFocusModes": "AUTO", "Focus.DefaultSpeed.Min": 1, "Focus.DefaultSpeed.Max": 10,
      "Focus.NearLimit.Min": 10, "Focus.NearLimit.Max": 100, "Focus.FarLimit.Min": 0, "Focus.FarLimit.Max": 0,
      "IrCutFilterModes": "AUTO", "Sharpness.Min": 0, "Sharpness.Max": 100,
      "WideDynamicRange.Mode": "OFF", "WideDynamicRange.Level.Min": 0, "WideDynamicRange.Level.Max": 100,
      "WhiteBalance.Mode": "AUTO", "WhiteBalance.YrGain.Min": 0, "WhiteBalance.YrGain.Max": 100,
      "WhiteBalance.YbGain.Min": 0, "WhiteBalance.YbGain.Max": 100
    }],
    "moveOptions": [{
      "VideoSourceToken": "VideoSource_1",
      "Absolute.Position.Min": 0, "Absolute.Position.Max": 100, "Absolute.Speed.Min": 1, "Absolute.Speed.Max": 10,
      "Relative.Distance.Min": -100, "Relative.Distance.Max": 100, "Relative.Speed.Min": 1, "Relative.Speed.Max": 10,
      "Continuous.Speed.Min": -10, "Continuous.Speed.Max": 10
    }],
    "status": [{"VideoSourceToken": "VideoSource_1", "Position": 0, "MoveStatus": "IDLE", "Error": ""}]
  },
  "events": {
    "messages": {
      "CurrentTime": "", "TerminationTime": "",
      "Topic": "tns1:VideoSource/MotionAlarm",
      "TopicDialect": "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet",
      "UtcTime": "",
      "SourceItem1.Name": "Source", "SourceItem1.Value": "VideoSource_1",
      "SourceItem2.Name": "", "SourceItem2.Value": "",
      "DataItem.Name": "State", "DataItem.Value": "false"
    },
    "properties": {"Data": ""}
  }
})json";

std::string hostpart(const std::string& host) {
  const std::size_t colon = host.rfind(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

}  // namespace

State defaultstate(const std::string& host) {
  State s = parsestate(kDefaultCamera, "built-in camera");
  advertise(s, host);
  settext(s.streamUri.Uri, hostpart(host) + ":554/live/main");
  return s;
}

bool advertise(State& s, const std::string& host) {
  bool changed = false;
  for (char* field : {s.capabilities.Analytics.XAddr, s.capabilities.Device.XAddr, s.capabilities.Events.XAddr,
                      s.capabilities.Imaging.XAddr, s.capabilities.Media.XAddr}) {
    char value[sizeof s.capabilities.Device.XAddr] = {};
    std::memcpy(value, host.data(), host.size() < sizeof value - 1 ? host.size() : sizeof value - 1);
    if (std::memcmp(field, value, sizeof value) != 0) {
      std::memcpy(field, value, sizeof value);
      changed = true;
    }
  }
  return changed;
}

}  // namespace configd
