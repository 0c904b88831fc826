// The imaging settings' elements in the standard form, as the schema has
// them (tt:, in the schema's order).  GetImagingSettings writes them into
// timg:ImagingSettings, the media service's GetVideoSources into a video
// source's tt:Imaging; the two types differ only in what they require of
// the exposure (Priority) and the focus (FarLimit).
#pragma once

#define IMAGING_BACKLIGHT \
  "<tt:BacklightCompensation><tt:Mode>%s</tt:Mode><tt:Level>%d</tt:Level></tt:BacklightCompensation>"
#define IMAGING_LEVELS \
  "<tt:Brightness>%d</tt:Brightness><tt:ColorSaturation>%d</tt:ColorSaturation><tt:Contrast>%d</tt:Contrast>"
#define IMAGING_EXPOSURE_MODE "<tt:Exposure><tt:Mode>%s</tt:Mode>"
#define IMAGING_EXPOSURE_PRIORITY "<tt:Priority>%s</tt:Priority>"
// The rest of the exposure, after its mode and priority, and its end tag.
#define IMAGING_EXPOSURE_REST                                                                                 \
  "<tt:Window bottom=\"%d\" top=\"%d\" right=\"%d\" left=\"%d\"/>"                                         \
  "<tt:MinExposureTime>%d</tt:MinExposureTime><tt:MaxExposureTime>%d</tt:MaxExposureTime>"                 \
  "<tt:MinGain>%d</tt:MinGain><tt:MaxGain>%d</tt:MaxGain><tt:MinIris>%d</tt:MinIris><tt:MaxIris>%d</tt:MaxIris>" \
  "<tt:ExposureTime>%d</tt:ExposureTime><tt:Gain>%d</tt:Gain><tt:Iris>%d</tt:Iris></tt:Exposure>"
// The focus up to its limits; the document ends it.
#define IMAGING_FOCUS_START                                                            \
  "<tt:Focus><tt:AutoFocusMode>%s</tt:AutoFocusMode><tt:DefaultSpeed>%d</tt:DefaultSpeed>" \
  "<tt:NearLimit>%d</tt:NearLimit>"
#define IMAGING_IRCUTFILTER "<tt:IrCutFilter>%s</tt:IrCutFilter>"
#define IMAGING_SHARPNESS "<tt:Sharpness>%d</tt:Sharpness>"
#define IMAGING_WDR "<tt:WideDynamicRange><tt:Mode>%s</tt:Mode><tt:Level>%d</tt:Level></tt:WideDynamicRange>"
#define IMAGING_WHITEBALANCE \
  "<tt:WhiteBalance><tt:Mode>%s</tt:Mode><tt:CrGain>%d</tt:CrGain><tt:CbGain>%d</tt:CbGain></tt:WhiteBalance>"
