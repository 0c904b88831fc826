// Operations of this service whose handlers are not built yet: they answer
// like the operations without a handler (the default fault).
#include "services/media/media.h"

namespace media {

cgi::Outcome GetProfiles(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome CreateProfile(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AddVideoSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AddVideoEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AddAudioSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AddAudioEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AddPTZConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveVideoEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveVideoSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveAudioSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveAudioEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemovePTZConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveVideoAnalyticsConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemoveMetadataConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetProfile(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome DeleteProfile(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetVideoEncoderConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetVideoEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetVideoEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetVideoSources(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetVideoSourceConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetVideoSourceConfigurationOptions(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetVideoSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetVideoSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetCompatibleVideoSourceConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetCompatibleVideoEncoderConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioSources(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioSourceConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioSourceConfigurationOptions(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetAudioSourceConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetCompatibleAudioSourceConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioEncoderConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioEncoderConfigurationOptions(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetAudioEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetAudioEncoderConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetCompatibleAudioEncoderConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetStreamUri(cgi::Request&) { return cgi::Outcome::respond; }

}  // namespace media
