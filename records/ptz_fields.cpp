// Field lists of the PTZ service records (records/ptz.h).
#include "records/recordinfo.h"

namespace records {

// Builds the lookup tables that let code reach a PTZ record's fields by text path, one constant
// table per record. Offset, width and kind come from the struct itself, but the entries and their
// order are kept by hand: a member left out still compiles and leaves a gap in the list. The
// member's spelling becomes its lookup name, so renaming a member changes the paths that findfield
// accepts. A nested record takes one entry that points to its own table, and offsets add up on the
// way down: "Speed.Zoom.x" in ONVIF_PTZ_MOVE_S resolves to 332 + 136 = 468.
RECORD_BEGIN(ONVIF_PTZ_VECTOR_S)
  RECORD_MEMBER(PanTilt.x),
  RECORD_MEMBER(PanTilt.y),
  RECORD_MEMBER(PanTilt.space),
  RECORD_MEMBER(Zoom.x),
  RECORD_MEMBER(Zoom.space),
RECORD_END(ONVIF_PTZ_VECTOR_S)

RECORD_BEGIN(ONVIF_PTZ_SPACES_S)
  RECORD_MEMBER(AbsolutePanTiltPositionSpace.URI),
  RECORD_MEMBER(AbsolutePanTiltPositionSpace.XRange.Min),
  RECORD_MEMBER(AbsolutePanTiltPositionSpace.XRange.Max),
  RECORD_MEMBER(AbsolutePanTiltPositionSpace.YRange.Min),
  RECORD_MEMBER(AbsolutePanTiltPositionSpace.YRange.Max),
  RECORD_MEMBER(AbsoluteZoomPositionSpace.URI),
  RECORD_MEMBER(AbsoluteZoomPositionSpace.XRange.Min),
  RECORD_MEMBER(AbsoluteZoomPositionSpace.XRange.Max),
  RECORD_MEMBER(RelativePanTiltTranslationSpace.URI),
  RECORD_MEMBER(RelativePanTiltTranslationSpace.XRange.Min),
  RECORD_MEMBER(RelativePanTiltTranslationSpace.XRange.Max),
  RECORD_MEMBER(RelativePanTiltTranslationSpace.YRange.Min),
  RECORD_MEMBER(RelativePanTiltTranslationSpace.YRange.Max),
  RECORD_MEMBER(RelativeZoomTranslationSpace.URI),
  RECORD_MEMBER(RelativeZoomTranslationSpace.XRange.Min),
  RECORD_MEMBER(RelativeZoomTranslationSpace.XRange.Max),
  RECORD_MEMBER(ContinuousPanTiltVelocitySpace.URI),
  RECORD_MEMBER(ContinuousPanTiltVelocitySpace.XRange.Min),
  RECORD_MEMBER(ContinuousPanTiltVelocitySpace.XRange.Max),
  RECORD_MEMBER(ContinuousPanTiltVelocitySpace.YRange.Min),
  RECORD_MEMBER(ContinuousPanTiltVelocitySpace.YRange.Max),
  RECORD_MEMBER(ContinuousZoomVelocitySpace.URI),
  RECORD_MEMBER(ContinuousZoomVelocitySpace.XRange.Min),
  RECORD_MEMBER(ContinuousZoomVelocitySpace.XRange.Max),
  RECORD_MEMBER(PanTiltSpeedSpace.URI),
  RECORD_MEMBER(PanTiltSpeedSpace.XRange.Min),
  RECORD_MEMBER(PanTiltSpeedSpace.XRange.Max),
  RECORD_MEMBER(ZoomSpeedSpace.URI),
  RECORD_MEMBER(ZoomSpeedSpace.XRange.Min),
  RECORD_MEMBER(ZoomSpeedSpace.XRange.Max),
RECORD_END(ONVIF_PTZ_SPACES_S)

RECORD_BEGIN(ONVIF_PTZ_NODE_S)
  RECORD_MEMBER(token),
  RECORD_MEMBER(Name),
  RECORD_MEMBER(SupportedPTZSpaces),
  RECORD_MEMBER(MaximumNumberOfPresets),
  RECORD_MEMBER(HomeSupported),
  RECORD_MEMBER(AuxiliaryCommands),
  RECORD_MEMBER(selector),
  RECORD_MEMBER(continuation),
  RECORD_MEMBER(reserved1384),
RECORD_END(ONVIF_PTZ_NODE_S)

RECORD_BEGIN(ONVIF_PTZ_CONFIGURATION_S)
  RECORD_MEMBER(ForcePersistence),
  RECORD_MEMBER(token),
  RECORD_MEMBER(NodeToken),
  RECORD_MEMBER(DefaultAbsolutePantTiltPositionSpace),
  RECORD_MEMBER(DefaultAbsoluteZoomPositionSpace),
  RECORD_MEMBER(DefaultRelativePanTiltTranslationSpace),
  RECORD_MEMBER(DefaultRelativeZoomTranslationSpace),
  RECORD_MEMBER(DefaultContinuousPanTiltVelocitySpace),
  RECORD_MEMBER(DefaultContinuousZoomVelocitySpace),
  RECORD_MEMBER(DefaultPTZSpeed),
  RECORD_MEMBER(DefaultPTZTimeout),
  RECORD_MEMBER(PanTiltLimits.Range.URI),
  RECORD_MEMBER(PanTiltLimits.XRange.Min),
  RECORD_MEMBER(PanTiltLimits.XRange.Max),
  RECORD_MEMBER(PanTiltLimits.YRange.Min),
  RECORD_MEMBER(PanTiltLimits.YRange.Max),
  RECORD_MEMBER(ZoomLimits.Range.URI),
  RECORD_MEMBER(ZoomLimits.XRange.Min),
  RECORD_MEMBER(ZoomLimits.XRange.Max),
  RECORD_MEMBER(selector),
  RECORD_MEMBER(continuation),
RECORD_END(ONVIF_PTZ_CONFIGURATION_S)

RECORD_BEGIN(ONVIF_PTZ_CONFIGURATION_OPTIONS_S)
  RECORD_MEMBER(token),
  RECORD_MEMBER(Spaces),
  RECORD_MEMBER(PTZTimeout),
RECORD_END(ONVIF_PTZ_CONFIGURATION_OPTIONS_S)

RECORD_BEGIN(ONVIF_PTZ_MOVE_S)
  RECORD_MEMBER(ProfileToken),
  RECORD_MEMBER(target),
  RECORD_MEMBER(Speed),
RECORD_END(ONVIF_PTZ_MOVE_S)

RECORD_BEGIN(ONVIF_PTZ_CONTINUOUS_MOVE_S)
  RECORD_MEMBER(ProfileToken),
  RECORD_MEMBER(Velocity),
  RECORD_MEMBER(Timeout),
RECORD_END(ONVIF_PTZ_CONTINUOUS_MOVE_S)

RECORD_BEGIN(ONVIF_PTZ_STOP_S)
  RECORD_MEMBER(ProfileToken),
  RECORD_MEMBER(PanTilt),
  RECORD_MEMBER(Zoom),
RECORD_END(ONVIF_PTZ_STOP_S)

RECORD_BEGIN(ONVIF_PTZ_STATUS_S)
  RECORD_MEMBER(ProfileToken),
  RECORD_MEMBER(Position),
  RECORD_MEMBER(MoveStatus.PanTilt),
  RECORD_MEMBER(MoveStatus.Zoom),
  RECORD_MEMBER(Error),
  RECORD_MEMBER(UtcTime),
RECORD_END(ONVIF_PTZ_STATUS_S)

RECORD_BEGIN(ONVIF_PTZ_PRESET_S)
  RECORD_MEMBER(ProfileToken),
  RECORD_MEMBER(PresetName),
  RECORD_MEMBER(PresetToken),
  RECORD_MEMBER(Speed),
  RECORD_MEMBER(reserved460),
  RECORD_MEMBER(listedToken),
  RECORD_MEMBER(listedPosition),
  RECORD_MEMBER(Timeout),
  RECORD_MEMBER(selector),
  RECORD_MEMBER(continuation),
RECORD_END(ONVIF_PTZ_PRESET_S)

RECORD_BEGIN(ONVIF_PTZ_AUXILIARY_S)
  RECORD_MEMBER(ProfileToken),
  RECORD_MEMBER(AuxiliaryData),
RECORD_END(ONVIF_PTZ_AUXILIARY_S)

}  // namespace records
