// Handlers of the media service, one per operation (see cgi/operations.cpp).
#pragma once

#include "cgi/request.h"

namespace media {

cgi::Outcome GetProfiles(cgi::Request& r);
cgi::Outcome CreateProfile(cgi::Request& r);
cgi::Outcome AddVideoSourceConfiguration(cgi::Request& r);
cgi::Outcome AddVideoEncoderConfiguration(cgi::Request& r);
cgi::Outcome AddAudioSourceConfiguration(cgi::Request& r);
cgi::Outcome AddAudioEncoderConfiguration(cgi::Request& r);
cgi::Outcome AddPTZConfiguration(cgi::Request& r);
cgi::Outcome RemoveVideoEncoderConfiguration(cgi::Request& r);
cgi::Outcome RemoveVideoSourceConfiguration(cgi::Request& r);
cgi::Outcome RemoveAudioSourceConfiguration(cgi::Request& r);
cgi::Outcome RemoveAudioEncoderConfiguration(cgi::Request& r);
cgi::Outcome RemovePTZConfiguration(cgi::Request& r);
cgi::Outcome RemoveVideoAnalyticsConfiguration(cgi::Request& r);
cgi::Outcome RemoveMetadataConfiguration(cgi::Request& r);
cgi::Outcome GetProfile(cgi::Request& r);
cgi::Outcome DeleteProfile(cgi::Request& r);
cgi::Outcome GetVideoEncoderConfigurations(cgi::Request& r);
cgi::Outcome GetVideoEncoderConfiguration(cgi::Request& r);
cgi::Outcome SetVideoEncoderConfiguration(cgi::Request& r);
cgi::Outcome GetVideoSources(cgi::Request& r);
cgi::Outcome GetVideoSourceConfigurations(cgi::Request& r);
cgi::Outcome GetVideoSourceConfigurationOptions(cgi::Request& r);
cgi::Outcome GetVideoSourceConfiguration(cgi::Request& r);
cgi::Outcome SetVideoSourceConfiguration(cgi::Request& r);
cgi::Outcome GetCompatibleVideoSourceConfigurations(cgi::Request& r);
cgi::Outcome GetCompatibleVideoEncoderConfigurations(cgi::Request& r);
cgi::Outcome GetAudioSources(cgi::Request& r);
cgi::Outcome GetAudioSourceConfigurations(cgi::Request& r);
cgi::Outcome GetAudioSourceConfigurationOptions(cgi::Request& r);
cgi::Outcome GetAudioSourceConfiguration(cgi::Request& r);
cgi::Outcome SetAudioSourceConfiguration(cgi::Request& r);
cgi::Outcome GetCompatibleAudioSourceConfigurations(cgi::Request& r);
cgi::Outcome GetAudioEncoderConfigurations(cgi::Request& r);
cgi::Outcome GetAudioEncoderConfigurationOptions(cgi::Request& r);
cgi::Outcome GetAudioEncoderConfiguration(cgi::Request& r);
cgi::Outcome SetAudioEncoderConfiguration(cgi::Request& r);
cgi::Outcome GetCompatibleAudioEncoderConfigurations(cgi::Request& r);
cgi::Outcome GetStreamUri(cgi::Request& r);
cgi::Outcome GetSnapshotUri(cgi::Request& r);

}  // namespace media
