// Records of the media service.
//
// Each record is the little-endian memory image of one daemon message body;
// clear it before use (`ONVIF_PROFILES_S p{};`).  A text field of width w
// holds at most w - 1 characters.  Records are packed: read and assign int32
// members by value, never through a pointer or reference.  The comment
// above each record names the daemon commands that carry it.  More in
// records/layout.h.
//
// The configuration records begin with token, Name and UseCount.  List
// requests put the wanted entry's index into UseCount; a reply with an empty
// token ends the list.  Add and Remove requests (commands 100 to 111) carry
// the profile token in token and, for Add, the configuration token in Name
// (SourceToken for the video source configuration).
#pragma once

#include "records/imaging.h"
#include "records/layout.h"

#pragma pack(push, 1)
namespace records {

// A range of the PTZ configuration as a profile carries it: maximum first.
struct MaxMinRange {
  std::int32_t Max;
  std::int32_t Min;
};
RECORD_SIZE(MaxMinRange, 8);
RECORD_AT(MaxMinRange, Max, 0);
RECORD_AT(MaxMinRange, Min, 4);

// The multicast settings of the video and audio encoder configurations.
// AutoStart comes before Port, the reverse of the order they are printed in.
struct Multicast {
  struct {
    char Type[64];
    char IPv4Address[64];
    char IPv6Address[64];
  } Address;
  char TTL[64];  // time-to-live as text
  std::int32_t AutoStart;
  std::int32_t Port;
};
RECORD_SIZE(Multicast, 264);
RECORD_AT(Multicast, Address.Type, 0);
RECORD_AT(Multicast, Address.IPv4Address, 64);
RECORD_AT(Multicast, Address.IPv6Address, 128);
RECORD_AT(Multicast, TTL, 192);
RECORD_AT(Multicast, AutoStart, 256);
RECORD_AT(Multicast, Port, 260);

}  // namespace records

// Exchanged by 200 GetVideoSourceConfiguration and 202
// GetCompatibleVideoSourceConfigurations; sent by 100
// AddVideoSourceConfiguration, 101 RemoveVideoSourceConfiguration and 201
// SetVideoSourceConfiguration.
struct ONVIF_VIDEO_SOURCE_CONFIGURATION_S {
  char token[64];
  char Name[64];
  std::int32_t UseCount;
  char SourceToken[64];  // AddVideoSourceConfiguration: the configuration token
  struct {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
  } Bounds;
};
RECORD_SIZE(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, 212);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, token, 0);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, Name, 64);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, UseCount, 128);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, SourceToken, 132);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, Bounds.x, 196);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, Bounds.y, 200);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, Bounds.width, 204);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_S, Bounds.height, 208);

// Sent by 106 AddAudioSourceConfiguration, 107
// RemoveAudioSourceConfiguration and 179 SetAudioSourceConfiguration.
// Command 177 carries it in ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S.
struct ONVIF_AUDIO_SOURCE_CONFIGURATION_S {
  char token[64];
  char Name[64];
  std::int32_t UseCount;
  char SourceToken[64];
  std::int32_t ForcePersistence;  // written by SetAudioSourceConfiguration, never printed
};
RECORD_SIZE(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, 200);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, token, 0);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, Name, 64);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, UseCount, 128);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, SourceToken, 132);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_S, ForcePersistence, 196);

// The 212-byte frame in which 177 GetAudioSourceConfiguration exchanges an
// audio source configuration.  Only bytes 0 to 195 count: in this frame
// Configuration.ForcePersistence and the bytes after it are reserved.
struct ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S {
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S Configuration;
  std::uint8_t reserved200[12];
};
RECORD_SIZE(ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S, 212);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S, Configuration, 0);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_FRAME_S, reserved200, 200);

// Exchanged by 204 GetVideoEncoderConfigurations; received by 104
// GetVideoEncoderConfiguration; sent by 102 AddVideoEncoderConfiguration, 103
// RemoveVideoEncoderConfiguration and 105 SetVideoEncoderConfiguration.
// Encoding holds the codec's name as text ("JPEG", "MPEG4", "H264",
// "H265").  The record has GOP-length and profile groups for MPEG4 and H264
// only; an H.265 configuration keeps its GOP length and profile in the H264
// group.
struct ONVIF_VIDEO_ENCODER_CONFIGURATION_S {
  char token[64];
  char Name[64];
  std::int32_t UseCount;
  char Encoding[64];
  struct {
    std::int32_t Width;
    std::int32_t Height;
  } Resolution;
  std::int32_t Quality;
  struct {
    std::int32_t FrameRateLimit;
    std::int32_t EncodingInterval;
    std::int32_t BitrateLimit;
  } RateControl;
  struct {
    std::int32_t GovLength;
    char Mpeg4Profile[64];
  } MPEG4;
  struct {
    std::int32_t GovLength;
    char H264Profile[64];
  } H264;
  records::Multicast Multicast;
  char SessionTimeout[64];  // duration as text
};
RECORD_SIZE(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, 684);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, token, 0);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Name, 64);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, UseCount, 128);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Encoding, 132);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Resolution.Width, 196);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Resolution.Height, 200);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Quality, 204);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, RateControl.FrameRateLimit, 208);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, RateControl.EncodingInterval, 212);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, RateControl.BitrateLimit, 216);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, MPEG4.GovLength, 220);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, MPEG4.Mpeg4Profile, 224);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, H264.GovLength, 288);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, H264.H264Profile, 292);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Multicast.Address.Type, 356);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Multicast.Address.IPv4Address, 420);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Multicast.Address.IPv6Address, 484);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Multicast.TTL, 548);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Multicast.AutoStart, 612);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, Multicast.Port, 616);
RECORD_AT(ONVIF_VIDEO_ENCODER_CONFIGURATION_S, SessionTimeout, 620);

// Exchanged by 180 GetAudioEncoderConfiguration; sent by 108
// AddAudioEncoderConfiguration, 109 RemoveAudioEncoderConfiguration and 181
// SetAudioEncoderConfiguration.
struct ONVIF_AUDIO_ENCODER_CONFIGURATION_S {
  char token[64];
  char Name[64];
  std::int32_t UseCount;
  char Encoding[64];
  std::int32_t Bitrate;
  std::int32_t SampleRate;
  records::Multicast Multicast;
  char SessionTimeout[64];        // duration as text
  std::int32_t ForcePersistence;  // written by SetAudioEncoderConfiguration, never printed
};
RECORD_SIZE(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, 536);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, token, 0);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Name, 64);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, UseCount, 128);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Encoding, 132);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Bitrate, 196);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, SampleRate, 200);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Multicast.Address.Type, 204);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Multicast.Address.IPv4Address, 268);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Multicast.Address.IPv6Address, 332);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Multicast.TTL, 396);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Multicast.AutoStart, 460);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, Multicast.Port, 464);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, SessionTimeout, 468);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_S, ForcePersistence, 532);

// The PTZ configuration as a media profile carries it.  Sent by 110
// AddPTZConfiguration and 111 RemovePTZConfiguration.  Not the layout of the
// stand-alone ONVIF_PTZ_CONFIGURATION_S: 64-byte space texts, three speed
// numbers, ranges maximum first.
struct ONVIF_PROFILE_PTZ_CONFIGURATION_S {
  char token[64];
  char Name[64];
  std::int32_t UseCount;
  char NodeToken[64];
  char DefaultAbsolutePantTiltPositionSpace[64];  // "Pant" as the responses spell it
  char DefaultAbsoluteZoomPositionSpace[64];
  char DefaultRelativePanTiltTranslationSpace[64];
  char DefaultRelativeZoomTranslationSpace[64];
  char DefaultContinuousPanTiltVelocitySpace[64];
  char DefaultContinuousZoomVelocitySpace[64];
  struct {
    struct {
      std::int32_t x;
      std::int32_t y;
    } PanTilt;
    struct {
      std::int32_t x;
    } Zoom;
  } DefaultPTZSpeed;
  char DefaultPTZTimeout[64];  // duration as text
  struct {
    struct {
      char URI[64];
    } Range;
    records::MaxMinRange XRange;
    records::MaxMinRange YRange;
  } PanTiltLimits;
  struct {
    struct {
      char URI[64];
    } Range;
    records::MaxMinRange XRange;
  } ZoomLimits;
};
RECORD_SIZE(ONVIF_PROFILE_PTZ_CONFIGURATION_S, 808);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, token, 0);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, Name, 64);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, UseCount, 128);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, NodeToken, 132);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultAbsolutePantTiltPositionSpace, 196);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultAbsoluteZoomPositionSpace, 260);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultRelativePanTiltTranslationSpace, 324);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultRelativeZoomTranslationSpace, 388);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultContinuousPanTiltVelocitySpace, 452);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultContinuousZoomVelocitySpace, 516);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultPTZSpeed.PanTilt.x, 580);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultPTZSpeed.PanTilt.y, 584);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultPTZSpeed.Zoom.x, 588);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, DefaultPTZTimeout, 592);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, PanTiltLimits.Range.URI, 656);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, PanTiltLimits.XRange.Max, 720);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, PanTiltLimits.XRange.Min, 724);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, PanTiltLimits.YRange.Max, 728);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, PanTiltLimits.YRange.Min, 732);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, ZoomLimits.Range.URI, 736);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, ZoomLimits.XRange.Max, 800);
RECORD_AT(ONVIF_PROFILE_PTZ_CONFIGURATION_S, ZoomLimits.XRange.Min, 804);

// One media profile with its five configurations.  Exchanged by 96
// GetProfiles, 97 CreateProfile and 98 GetProfile.
struct ONVIF_PROFILES_S {
  std::int32_t index;  // request only: 0 or 1 (GetProfiles), 3 (CreateProfile, GetProfile)
  char token[64];      // empty in a GetProfile reply: no such profile
  char Name[64];
  ONVIF_VIDEO_SOURCE_CONFIGURATION_S VideoSourceConfiguration;
  ONVIF_AUDIO_SOURCE_CONFIGURATION_S AudioSourceConfiguration;
  ONVIF_VIDEO_ENCODER_CONFIGURATION_S VideoEncoderConfiguration;
  ONVIF_AUDIO_ENCODER_CONFIGURATION_S AudioEncoderConfiguration;
  ONVIF_PROFILE_PTZ_CONFIGURATION_S PTZConfiguration;
};
RECORD_SIZE(ONVIF_PROFILES_S, 2572);
RECORD_AT(ONVIF_PROFILES_S, index, 0);
RECORD_AT(ONVIF_PROFILES_S, token, 4);
RECORD_AT(ONVIF_PROFILES_S, Name, 68);
RECORD_AT(ONVIF_PROFILES_S, VideoSourceConfiguration, 132);
RECORD_AT(ONVIF_PROFILES_S, AudioSourceConfiguration, 344);
RECORD_AT(ONVIF_PROFILES_S, VideoEncoderConfiguration, 544);
RECORD_AT(ONVIF_PROFILES_S, AudioEncoderConfiguration, 1228);
RECORD_AT(ONVIF_PROFILES_S, PTZConfiguration, 1764);

// One video source with its imaging settings.  Exchanged by 199
// GetVideoSources; only the first source is asked for.
struct ONVIF_VIDEO_SOURCE_S {
  char token[64];
  std::int32_t Framerate;  // frames per second
  struct {
    std::int32_t Width;
    std::int32_t Height;
  } Resolution;
  ONVIF_IMAGING_SETTINGS_S Imaging;  // Imaging.VideoSourceToken is not used
};
RECORD_SIZE(ONVIF_VIDEO_SOURCE_S, 680);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, token, 0);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Framerate, 64);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Resolution.Width, 68);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Resolution.Height, 72);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging, 76);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.VideoSourceToken, 76);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.BacklightCompensation.Mode, 140);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.BacklightCompensation.Level, 204);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Brightness, 208);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.ColorSaturation, 212);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Contrast, 216);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Mode, 220);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Priority, 284);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Window.bottom, 348);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Window.top, 352);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Window.right, 356);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Window.left, 360);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.MinExposureTime, 364);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.MaxExposureTime, 368);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.MinGain, 372);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.MaxGain, 376);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.MinIris, 380);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.MaxIris, 384);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.ExposureTime, 388);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Gain, 392);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Exposure.Iris, 396);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Focus.AutoFocusMode, 400);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Focus.DefaultSpeed, 464);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Focus.NearLimit, 468);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.IrCutFilter, 472);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.Sharpness, 536);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.WideDynamicRange.Mode, 540);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.WideDynamicRange.Level, 604);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.WhiteBalance.Mode, 608);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.WhiteBalance.CrGain, 672);
RECORD_AT(ONVIF_VIDEO_SOURCE_S, Imaging.WhiteBalance.CbGain, 676);

// Exchanged by 203 GetVideoSourceConfigurationOptions.  The two tokens are
// the request's, when it names them.
struct ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S {
  char ConfigurationToken[64];
  char ProfileToken[64];
  struct {
    records::Range XRange;
    records::Range YRange;
    records::Range WidthRange;
    records::Range HeightRange;
  } BoundsRange;
  char VideoSourceTokensAvailable[64];  // one token
};
RECORD_SIZE(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, 224);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, ConfigurationToken, 0);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, ProfileToken, 64);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.XRange.Min, 128);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.XRange.Max, 132);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.YRange.Min, 136);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.YRange.Max, 140);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.WidthRange.Min, 144);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.WidthRange.Max, 148);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.HeightRange.Min, 152);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, BoundsRange.HeightRange.Max, 156);
RECORD_AT(ONVIF_VIDEO_SOURCE_CONFIGURATION_OPTIONS_S, VideoSourceTokensAvailable, 160);

// Exchanged by 176 GetAudioSources.
struct ONVIF_AUDIO_SOURCE_S {
  char token[64];
  std::int32_t Channels;
};
RECORD_SIZE(ONVIF_AUDIO_SOURCE_S, 68);
RECORD_AT(ONVIF_AUDIO_SOURCE_S, token, 0);
RECORD_AT(ONVIF_AUDIO_SOURCE_S, Channels, 64);

// Exchanged by 178 GetAudioSourceConfigurationOptions.
struct ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S {
  char ConfigurationToken[64];
  char ProfileToken[64];
  char InputTokensAvailable[64];  // one token
};
RECORD_SIZE(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S, 192);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S, ConfigurationToken, 0);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S, ProfileToken, 64);
RECORD_AT(ONVIF_AUDIO_SOURCE_CONFIGURATION_OPTIONS_S, InputTokensAvailable, 128);

// Exchanged by 182 GetAudioEncoderConfigurationOptions.
struct ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S {
  char ConfigurationToken[64];
  char ProfileToken[64];
  char Encoding[64];
  std::int32_t BitrateList;     // one bit rate
  std::int32_t SampleRateList;  // one sample rate
};
RECORD_SIZE(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, 200);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, ConfigurationToken, 0);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, ProfileToken, 64);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, Encoding, 128);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, BitrateList, 192);
RECORD_AT(ONVIF_AUDIO_ENCODER_CONFIGURATION_OPTIONS_S, SampleRateList, 196);

// Received by 116 GetStreamUri.  Uri arrives without its scheme; the client
// call puts the scheme in front of it in place.
struct ONVIF_STREAM_URI_S {
  char Uri[64];
  std::uint8_t InvalidAfterConnect;  // 0 or 1
  std::uint8_t InvalidAfterReboot;   // 0 or 1
  char Timeout[66];                  // duration as text
};
RECORD_SIZE(ONVIF_STREAM_URI_S, 132);
RECORD_AT(ONVIF_STREAM_URI_S, Uri, 0);
RECORD_AT(ONVIF_STREAM_URI_S, InvalidAfterConnect, 64);
RECORD_AT(ONVIF_STREAM_URI_S, InvalidAfterReboot, 65);
RECORD_AT(ONVIF_STREAM_URI_S, Timeout, 66);

// Exchanged by 99 DeleteProfile.  Request: the profile to delete.  Reply:
// empty (first byte zero) when the profile was deleted.
struct ONVIF_PROFILE_TOKEN_S {
  char ProfileToken[128];
};
RECORD_SIZE(ONVIF_PROFILE_TOKEN_S, 128);
RECORD_AT(ONVIF_PROFILE_TOKEN_S, ProfileToken, 0);

// Opaque blocks of the commands that no operation sends: 112 and 113 (644
// bytes), 114 and 115 (536 bytes).
struct ONVIF_OPAQUE_644_S {
  std::uint8_t Data[644];
};
RECORD_SIZE(ONVIF_OPAQUE_644_S, 644);
RECORD_AT(ONVIF_OPAQUE_644_S, Data, 0);

struct ONVIF_OPAQUE_536_S {
  std::uint8_t Data[536];
};
RECORD_SIZE(ONVIF_OPAQUE_536_S, 536);
RECORD_AT(ONVIF_OPAQUE_536_S, Data, 0);

#pragma pack(pop)
