// Records of the imaging service.
//
// Each record is the little-endian memory image of one daemon message body;
// clear it before use (`ONVIF_IMAGING_MOVE_S move{};`).  A text field of
// width w holds at most w - 1 characters.  Records are packed: read and
// assign int32 members by value, never through a pointer or reference.
// Ranges are records::Range, minimum first.  The comment above each record
// names the daemon commands that carry it.  More in records/layout.h.
#pragma once

#include "records/layout.h"

#pragma pack(push, 1)

// Exchanged by 192 GetImagingSettings, sent by 193 SetImagingSettings.  The
// video source record embeds the same layout (its VideoSourceToken unused).
struct ONVIF_IMAGING_SETTINGS_S {
  char VideoSourceToken[64];
  struct {
    char Mode[64];
    std::int32_t Level;
  } BacklightCompensation;
  std::int32_t Brightness;
  std::int32_t ColorSaturation;
  std::int32_t Contrast;
  struct {
    char Mode[64];
    char Priority[64];
    struct {
      std::int32_t bottom;
      std::int32_t top;
      std::int32_t right;
      std::int32_t left;
    } Window;
    std::int32_t MinExposureTime;
    std::int32_t MaxExposureTime;
    std::int32_t MinGain;
    std::int32_t MaxGain;
    std::int32_t MinIris;
    std::int32_t MaxIris;
    std::int32_t ExposureTime;
    std::int32_t Gain;
    std::int32_t Iris;
  } Exposure;
  struct {
    char AutoFocusMode[64];
    std::int32_t DefaultSpeed;
    std::int32_t NearLimit;
  } Focus;
  char IrCutFilter[64];
  std::int32_t Sharpness;
  struct {
    char Mode[64];
    std::int32_t Level;
  } WideDynamicRange;
  struct {
    char Mode[64];
    std::int32_t CrGain;
    std::int32_t CbGain;
  } WhiteBalance;
};
RECORD_SIZE(ONVIF_IMAGING_SETTINGS_S, 604);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, VideoSourceToken, 0);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, BacklightCompensation.Mode, 64);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, BacklightCompensation.Level, 128);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Brightness, 132);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, ColorSaturation, 136);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Contrast, 140);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Mode, 144);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Priority, 208);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Window.bottom, 272);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Window.top, 276);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Window.right, 280);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Window.left, 284);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.MinExposureTime, 288);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.MaxExposureTime, 292);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.MinGain, 296);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.MaxGain, 300);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.MinIris, 304);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.MaxIris, 308);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.ExposureTime, 312);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Gain, 316);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Exposure.Iris, 320);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Focus.AutoFocusMode, 324);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Focus.DefaultSpeed, 388);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Focus.NearLimit, 392);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, IrCutFilter, 396);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, Sharpness, 460);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, WideDynamicRange.Mode, 464);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, WideDynamicRange.Level, 528);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, WhiteBalance.Mode, 532);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, WhiteBalance.CrGain, 596);
RECORD_AT(ONVIF_IMAGING_SETTINGS_S, WhiteBalance.CbGain, 600);

// Exchanged by 194 GetImagingOptions.  The ranges are grouped as the
// GetOptions response nests them (Exposure, Focus, WhiteBalance).
struct ONVIF_IMAGING_OPTIONS_S {
  char VideoSourceToken[64];
  struct {
    char Mode[64];
    records::Range Level;
  } BacklightCompensation;
  records::Range Brightness;
  records::Range ColorSaturation;
  records::Range Contrast;
  struct {
    char Mode[64];
    char Priority[64];
    records::Range MinExposureTime;
    records::Range MaxExposureTime;
    records::Range MinGain;
    records::Range MaxGain;
    records::Range MinIris;
    records::Range MaxIris;
    records::Range ExposureTime;
    records::Range Gain;
    records::Range Iris;
  } Exposure;
  struct {
    char AutoFocusModes[64];
    records::Range DefaultSpeed;
    records::Range NearLimit;
    records::Range FarLimit;
  } Focus;
  char IrCutFilterModes[64];
  records::Range Sharpness;
  struct {
    char Mode[64];
    records::Range Level;
  } WideDynamicRange;
  struct {
    char Mode[64];
    records::Range YrGain;
    records::Range YbGain;
  } WhiteBalance;
};
RECORD_SIZE(ONVIF_IMAGING_OPTIONS_S, 672);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, VideoSourceToken, 0);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, BacklightCompensation.Mode, 64);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, BacklightCompensation.Level.Min, 128);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, BacklightCompensation.Level.Max, 132);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Brightness.Min, 136);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Brightness.Max, 140);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, ColorSaturation.Min, 144);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, ColorSaturation.Max, 148);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Contrast.Min, 152);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Contrast.Max, 156);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.Mode, 160);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.Priority, 224);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MinExposureTime.Min, 288);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MinExposureTime.Max, 292);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MaxExposureTime.Min, 296);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MaxExposureTime.Max, 300);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MinGain.Min, 304);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MinGain.Max, 308);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MaxGain.Min, 312);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MaxGain.Max, 316);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MinIris.Min, 320);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MinIris.Max, 324);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MaxIris.Min, 328);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.MaxIris.Max, 332);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.ExposureTime.Min, 336);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.ExposureTime.Max, 340);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.Gain.Min, 344);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.Gain.Max, 348);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.Iris.Min, 352);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Exposure.Iris.Max, 356);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.AutoFocusModes, 360);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.DefaultSpeed.Min, 424);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.DefaultSpeed.Max, 428);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.NearLimit.Min, 432);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.NearLimit.Max, 436);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.FarLimit.Min, 440);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Focus.FarLimit.Max, 444);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, IrCutFilterModes, 448);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Sharpness.Min, 512);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, Sharpness.Max, 516);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WideDynamicRange.Mode, 520);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WideDynamicRange.Level.Min, 584);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WideDynamicRange.Level.Max, 588);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WhiteBalance.Mode, 592);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WhiteBalance.YrGain.Min, 656);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WhiteBalance.YrGain.Max, 660);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WhiteBalance.YbGain.Min, 664);
RECORD_AT(ONVIF_IMAGING_OPTIONS_S, WhiteBalance.YbGain.Max, 668);

// One focus move.  Exchanged by 195 ImagingMove (the reply is not used).
struct ONVIF_IMAGING_MOVE_S {
  char VideoSourceToken[64];
  struct {
    std::int32_t Position;
    std::int32_t Speed;
  } Absolute;
  struct {
    std::int32_t Distance;
    std::int32_t Speed;
  } Relative;
  struct {
    std::int32_t Speed;
  } Continuous;
};
RECORD_SIZE(ONVIF_IMAGING_MOVE_S, 84);
RECORD_AT(ONVIF_IMAGING_MOVE_S, VideoSourceToken, 0);
RECORD_AT(ONVIF_IMAGING_MOVE_S, Absolute.Position, 64);
RECORD_AT(ONVIF_IMAGING_MOVE_S, Absolute.Speed, 68);
RECORD_AT(ONVIF_IMAGING_MOVE_S, Relative.Distance, 72);
RECORD_AT(ONVIF_IMAGING_MOVE_S, Relative.Speed, 76);
RECORD_AT(ONVIF_IMAGING_MOVE_S, Continuous.Speed, 80);

// The focus move options.  Exchanged by 196 GetMoveOptions; also sent, with
// only VideoSourceToken set, by 197 ImagingStop.
struct ONVIF_IMAGING_MOVE_OPTIONS_S {
  char VideoSourceToken[64];
  struct {
    records::Range Position;
    records::Range Speed;
  } Absolute;
  struct {
    records::Range Distance;
    records::Range Speed;
  } Relative;
  struct {
    records::Range Speed;
  } Continuous;
};
RECORD_SIZE(ONVIF_IMAGING_MOVE_OPTIONS_S, 104);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, VideoSourceToken, 0);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Absolute.Position.Min, 64);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Absolute.Position.Max, 68);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Absolute.Speed.Min, 72);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Absolute.Speed.Max, 76);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Relative.Distance.Min, 80);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Relative.Distance.Max, 84);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Relative.Speed.Min, 88);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Relative.Speed.Max, 92);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Continuous.Speed.Min, 96);
RECORD_AT(ONVIF_IMAGING_MOVE_OPTIONS_S, Continuous.Speed.Max, 100);

// The focus status.  Exchanged by 198 GetImagingStatus.
struct ONVIF_IMAGING_STATUS_S {
  char VideoSourceToken[64];
  std::int32_t Position;  // focus position
  char MoveStatus[64];
  char Error[64];
};
RECORD_SIZE(ONVIF_IMAGING_STATUS_S, 196);
RECORD_AT(ONVIF_IMAGING_STATUS_S, VideoSourceToken, 0);
RECORD_AT(ONVIF_IMAGING_STATUS_S, Position, 64);
RECORD_AT(ONVIF_IMAGING_STATUS_S, MoveStatus, 68);
RECORD_AT(ONVIF_IMAGING_STATUS_S, Error, 132);

#pragma pack(pop)
