// Records of the PTZ service.
//
// Each record is the little-endian memory image of one daemon message body;
// clear it before use (`ONVIF_PTZ_STOP_S stop{};`).  A text field of width w
// holds at most w - 1 characters.  Records are packed: read and assign int32
// members by value, never through a pointer or reference.  Ranges are
// records::Range, minimum first.  The comment above each record names the
// daemon commands that carry it.  More in records/layout.h.
//
// List protocol (commands 144, 145, 154): the handler writes `selector`
// (0 for the first entry, then each returned continuation) and sends the
// whole record; the reply replaces it and its `continuation` is 0 when no
// entry follows.  The profile's PTZ configuration is the different
// ONVIF_PROFILE_PTZ_CONFIGURATION_S of records/media.h.
#pragma once

#include "records/layout.h"

#pragma pack(push, 1)
namespace records {

// A pan-tilt coordinate space: its URI and two ranges.
struct PanTiltSpace {
  char URI[128];
  Range XRange;
  Range YRange;
};
RECORD_SIZE(PanTiltSpace, 144);
RECORD_AT(PanTiltSpace, URI, 0);
RECORD_AT(PanTiltSpace, XRange, 128);
RECORD_AT(PanTiltSpace, YRange, 136);

// A one-dimensional coordinate space (zoom, and the pan-tilt speed space):
// its URI and one range.
struct LinearSpace {
  char URI[128];
  Range XRange;
};
RECORD_SIZE(LinearSpace, 136);
RECORD_AT(LinearSpace, URI, 0);
RECORD_AT(LinearSpace, XRange, 128);

}  // namespace records

// A pan-tilt and a zoom value, each with its coordinate space: a position,
// translation, speed or velocity.  Only inside other records.
struct ONVIF_PTZ_VECTOR_S {
  struct {
    std::int32_t x;
    std::int32_t y;
    char space[128];  // coordinate-space URI
  } PanTilt;
  struct {
    std::int32_t x;
    char space[128];
  } Zoom;
};
RECORD_SIZE(ONVIF_PTZ_VECTOR_S, 268);
RECORD_AT(ONVIF_PTZ_VECTOR_S, PanTilt.x, 0);
RECORD_AT(ONVIF_PTZ_VECTOR_S, PanTilt.y, 4);
RECORD_AT(ONVIF_PTZ_VECTOR_S, PanTilt.space, 8);
RECORD_AT(ONVIF_PTZ_VECTOR_S, Zoom.x, 136);
RECORD_AT(ONVIF_PTZ_VECTOR_S, Zoom.space, 140);

// The eight coordinate spaces of a node.  Only inside other records.
struct ONVIF_PTZ_SPACES_S {
  records::PanTiltSpace AbsolutePanTiltPositionSpace;
  records::LinearSpace AbsoluteZoomPositionSpace;
  records::PanTiltSpace RelativePanTiltTranslationSpace;
  records::LinearSpace RelativeZoomTranslationSpace;
  records::PanTiltSpace ContinuousPanTiltVelocitySpace;
  records::LinearSpace ContinuousZoomVelocitySpace;
  records::LinearSpace PanTiltSpeedSpace;
  records::LinearSpace ZoomSpeedSpace;
};
RECORD_SIZE(ONVIF_PTZ_SPACES_S, 1112);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsolutePanTiltPositionSpace.URI, 0);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsolutePanTiltPositionSpace.XRange.Min, 128);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsolutePanTiltPositionSpace.XRange.Max, 132);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsolutePanTiltPositionSpace.YRange.Min, 136);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsolutePanTiltPositionSpace.YRange.Max, 140);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsoluteZoomPositionSpace.URI, 144);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsoluteZoomPositionSpace.XRange.Min, 272);
RECORD_AT(ONVIF_PTZ_SPACES_S, AbsoluteZoomPositionSpace.XRange.Max, 276);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativePanTiltTranslationSpace.URI, 280);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativePanTiltTranslationSpace.XRange.Min, 408);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativePanTiltTranslationSpace.XRange.Max, 412);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativePanTiltTranslationSpace.YRange.Min, 416);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativePanTiltTranslationSpace.YRange.Max, 420);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativeZoomTranslationSpace.URI, 424);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativeZoomTranslationSpace.XRange.Min, 552);
RECORD_AT(ONVIF_PTZ_SPACES_S, RelativeZoomTranslationSpace.XRange.Max, 556);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousPanTiltVelocitySpace.URI, 560);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousPanTiltVelocitySpace.XRange.Min, 688);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousPanTiltVelocitySpace.XRange.Max, 692);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousPanTiltVelocitySpace.YRange.Min, 696);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousPanTiltVelocitySpace.YRange.Max, 700);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousZoomVelocitySpace.URI, 704);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousZoomVelocitySpace.XRange.Min, 832);
RECORD_AT(ONVIF_PTZ_SPACES_S, ContinuousZoomVelocitySpace.XRange.Max, 836);
RECORD_AT(ONVIF_PTZ_SPACES_S, PanTiltSpeedSpace.URI, 840);
RECORD_AT(ONVIF_PTZ_SPACES_S, PanTiltSpeedSpace.XRange.Min, 968);
RECORD_AT(ONVIF_PTZ_SPACES_S, PanTiltSpeedSpace.XRange.Max, 972);
RECORD_AT(ONVIF_PTZ_SPACES_S, ZoomSpeedSpace.URI, 976);
RECORD_AT(ONVIF_PTZ_SPACES_S, ZoomSpeedSpace.XRange.Min, 1104);
RECORD_AT(ONVIF_PTZ_SPACES_S, ZoomSpeedSpace.XRange.Max, 1108);

// One PTZ node.  Exchanged by 144 GetNodes (list protocol).
struct ONVIF_PTZ_NODE_S {
  char token[64];  // request: NodeToken; reply: printed as the token attribute
  char Name[64];   // request: NodeName
  ONVIF_PTZ_SPACES_S SupportedPTZSpaces;
  std::int32_t MaximumNumberOfPresets;
  std::uint8_t HomeSupported;  // printed as a number
  char AuxiliaryCommands[131];
  std::int32_t selector;
  std::int32_t continuation;
  std::uint8_t reserved1384[16];
};
RECORD_SIZE(ONVIF_PTZ_NODE_S, 1400);
RECORD_AT(ONVIF_PTZ_NODE_S, token, 0);
RECORD_AT(ONVIF_PTZ_NODE_S, Name, 64);
RECORD_AT(ONVIF_PTZ_NODE_S, SupportedPTZSpaces, 128);
RECORD_AT(ONVIF_PTZ_NODE_S, MaximumNumberOfPresets, 1240);
RECORD_AT(ONVIF_PTZ_NODE_S, HomeSupported, 1244);
RECORD_AT(ONVIF_PTZ_NODE_S, AuxiliaryCommands, 1245);
RECORD_AT(ONVIF_PTZ_NODE_S, selector, 1376);
RECORD_AT(ONVIF_PTZ_NODE_S, continuation, 1380);
RECORD_AT(ONVIF_PTZ_NODE_S, reserved1384, 1384);

// One stand-alone PTZ configuration.  Exchanged by 145 GetPTZConfiguration
// (list protocol; selector -1 with NodeToken set looks one up), sent by 147
// SetPTZConfiguration.
struct ONVIF_PTZ_CONFIGURATION_S {
  char ForcePersistence[64];  // SetConfiguration: the request's text, unchanged
  char token[64];             // printed as the ConfigurationEntity attribute
  char NodeToken[64];
  char DefaultAbsolutePantTiltPositionSpace[128];  // "Pant" as the requests and responses spell it
  char DefaultAbsoluteZoomPositionSpace[128];
  char DefaultRelativePanTiltTranslationSpace[128];
  char DefaultRelativeZoomTranslationSpace[128];
  char DefaultContinuousPanTiltVelocitySpace[128];
  char DefaultContinuousZoomVelocitySpace[128];
  ONVIF_PTZ_VECTOR_S DefaultPTZSpeed;
  char DefaultPTZTimeout[64];  // duration as text
  struct {
    struct {
      char URI[64];
    } Range;
    records::Range XRange;
    records::Range YRange;
  } PanTiltLimits;
  struct {
    struct {
      char URI[64];
    } Range;
    records::Range XRange;
  } ZoomLimits;
  std::int32_t selector;
  std::int32_t continuation;
};
RECORD_SIZE(ONVIF_PTZ_CONFIGURATION_S, 1452);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, ForcePersistence, 0);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, token, 64);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, NodeToken, 128);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultAbsolutePantTiltPositionSpace, 192);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultAbsoluteZoomPositionSpace, 320);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultRelativePanTiltTranslationSpace, 448);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultRelativeZoomTranslationSpace, 576);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultContinuousPanTiltVelocitySpace, 704);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultContinuousZoomVelocitySpace, 832);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultPTZSpeed, 960);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, DefaultPTZTimeout, 1228);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, PanTiltLimits.Range.URI, 1292);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, PanTiltLimits.XRange.Min, 1356);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, PanTiltLimits.XRange.Max, 1360);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, PanTiltLimits.YRange.Min, 1364);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, PanTiltLimits.YRange.Max, 1368);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, ZoomLimits.Range.URI, 1372);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, ZoomLimits.XRange.Min, 1436);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, ZoomLimits.XRange.Max, 1440);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, selector, 1444);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_S, continuation, 1448);

// The PTZ configuration options.  Received by 146 GetPTZConfigurationOptions
// (no request payload).
struct ONVIF_PTZ_CONFIGURATION_OPTIONS_S {
  char token[64];  // configuration token; not used
  ONVIF_PTZ_SPACES_S Spaces;
  char PTZTimeout[64];
};
RECORD_SIZE(ONVIF_PTZ_CONFIGURATION_OPTIONS_S, 1240);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_OPTIONS_S, token, 0);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_OPTIONS_S, Spaces, 64);
RECORD_AT(ONVIF_PTZ_CONFIGURATION_OPTIONS_S, PTZTimeout, 1176);

// An absolute or relative move.  Sent by 148 AbsoluteMove and 149
// RelativeMove.
struct ONVIF_PTZ_MOVE_S {
  char ProfileToken[64];
  ONVIF_PTZ_VECTOR_S target;  // AbsoluteMove: Destination; RelativeMove: Translation
  ONVIF_PTZ_VECTOR_S Speed;
};
RECORD_SIZE(ONVIF_PTZ_MOVE_S, 600);
RECORD_AT(ONVIF_PTZ_MOVE_S, ProfileToken, 0);
RECORD_AT(ONVIF_PTZ_MOVE_S, target, 64);
RECORD_AT(ONVIF_PTZ_MOVE_S, Speed, 332);

// Sent by 150 ContinuousMove.
struct ONVIF_PTZ_CONTINUOUS_MOVE_S {
  char ProfileToken[64];
  ONVIF_PTZ_VECTOR_S Velocity;
  char Timeout[64];  // the request's duration text, unchanged
};
RECORD_SIZE(ONVIF_PTZ_CONTINUOUS_MOVE_S, 396);
RECORD_AT(ONVIF_PTZ_CONTINUOUS_MOVE_S, ProfileToken, 0);
RECORD_AT(ONVIF_PTZ_CONTINUOUS_MOVE_S, Velocity, 64);
RECORD_AT(ONVIF_PTZ_CONTINUOUS_MOVE_S, Timeout, 332);

// Sent by 151 PTZStop.
struct ONVIF_PTZ_STOP_S {
  char ProfileToken[64];
  std::int32_t PanTilt;  // stop pan and tilt
  std::int32_t Zoom;     // stop zoom
};
RECORD_SIZE(ONVIF_PTZ_STOP_S, 72);
RECORD_AT(ONVIF_PTZ_STOP_S, ProfileToken, 0);
RECORD_AT(ONVIF_PTZ_STOP_S, PanTilt, 64);
RECORD_AT(ONVIF_PTZ_STOP_S, Zoom, 68);

// Received by 152 GetPTZStatus (no request payload).
struct ONVIF_PTZ_STATUS_S {
  char ProfileToken[64];  // not used
  ONVIF_PTZ_VECTOR_S Position;
  struct {
    char PanTilt[64];
    char Zoom[64];
  } MoveStatus;
  char Error[64];
  char UtcTime[64];
};
RECORD_SIZE(ONVIF_PTZ_STATUS_S, 588);
RECORD_AT(ONVIF_PTZ_STATUS_S, ProfileToken, 0);
RECORD_AT(ONVIF_PTZ_STATUS_S, Position, 64);
RECORD_AT(ONVIF_PTZ_STATUS_S, MoveStatus.PanTilt, 332);
RECORD_AT(ONVIF_PTZ_STATUS_S, MoveStatus.Zoom, 396);
RECORD_AT(ONVIF_PTZ_STATUS_S, Error, 460);
RECORD_AT(ONVIF_PTZ_STATUS_S, UtcTime, 524);

// The record of every preset and home-position command: sent by 153
// SetPreset, 155 GotoPreset, 156 RemovePreset, 157 GotoHomePosition and 158
// SetHomePosition; exchanged by 154 GetPresets (list protocol).  The first
// part carries a request, listedToken and listedPosition a listed preset.
struct ONVIF_PTZ_PRESET_S {
  char ProfileToken[64];
  char PresetName[64];
  char PresetToken[64];
  ONVIF_PTZ_VECTOR_S Speed;  // GotoPreset, GotoHomePosition
  std::uint8_t reserved460[64];
  char listedToken[64];               // printed as the preset's token attribute
  ONVIF_PTZ_VECTOR_S listedPosition;  // printed as PTZPosition
  char Timeout[64];                   // printed by SetHomePosition; nobody fills it
  std::int32_t selector;
  std::int32_t continuation;
};
RECORD_SIZE(ONVIF_PTZ_PRESET_S, 928);
RECORD_AT(ONVIF_PTZ_PRESET_S, ProfileToken, 0);
RECORD_AT(ONVIF_PTZ_PRESET_S, PresetName, 64);
RECORD_AT(ONVIF_PTZ_PRESET_S, PresetToken, 128);
RECORD_AT(ONVIF_PTZ_PRESET_S, Speed, 192);
RECORD_AT(ONVIF_PTZ_PRESET_S, reserved460, 460);
RECORD_AT(ONVIF_PTZ_PRESET_S, listedToken, 524);
RECORD_AT(ONVIF_PTZ_PRESET_S, listedPosition, 588);
RECORD_AT(ONVIF_PTZ_PRESET_S, Timeout, 856);
RECORD_AT(ONVIF_PTZ_PRESET_S, selector, 920);
RECORD_AT(ONVIF_PTZ_PRESET_S, continuation, 924);

// Sent by 159 SendAuxiliaryCommand.
struct ONVIF_PTZ_AUXILIARY_S {
  char ProfileToken[64];
  char AuxiliaryData[128];
};
RECORD_SIZE(ONVIF_PTZ_AUXILIARY_S, 192);
RECORD_AT(ONVIF_PTZ_AUXILIARY_S, ProfileToken, 0);
RECORD_AT(ONVIF_PTZ_AUXILIARY_S, AuxiliaryData, 64);

#pragma pack(pop)
