// Handlers of the second media service (profiles as configuration sets,
// H.265), answered in the standard form only.  Their names are shared with
// the first media service or stand in the table for this service alone; the
// element's namespace routes them here (cgi/routing.cpp).
#pragma once

#include "cgi/request.h"
#include "records/device.h"
#include "soapxml/writer.h"

namespace media2 {

cgi::Outcome GetServiceCapabilities(cgi::Request& r);
cgi::Outcome GetProfiles(cgi::Request& r);
cgi::Outcome CreateProfile(cgi::Request& r);
cgi::Outcome DeleteProfile(cgi::Request& r);
cgi::Outcome AddConfiguration(cgi::Request& r);
cgi::Outcome RemoveConfiguration(cgi::Request& r);
cgi::Outcome GetVideoSourceConfigurations(cgi::Request& r);
cgi::Outcome SetVideoSourceConfiguration(cgi::Request& r);
cgi::Outcome GetVideoSourceConfigurationOptions(cgi::Request& r);
cgi::Outcome GetVideoEncoderConfigurations(cgi::Request& r);
cgi::Outcome SetVideoEncoderConfiguration(cgi::Request& r);
cgi::Outcome GetVideoEncoderConfigurationOptions(cgi::Request& r);
cgi::Outcome GetVideoEncoderInstances(cgi::Request& r);
cgi::Outcome GetAudioSourceConfigurations(cgi::Request& r);
cgi::Outcome SetAudioSourceConfiguration(cgi::Request& r);
cgi::Outcome GetAudioSourceConfigurationOptions(cgi::Request& r);
cgi::Outcome GetAudioEncoderConfigurations(cgi::Request& r);
cgi::Outcome SetAudioEncoderConfiguration(cgi::Request& r);
cgi::Outcome GetAudioEncoderConfigurationOptions(cgi::Request& r);
cgi::Outcome GetStreamUri(cgi::Request& r);
cgi::Outcome GetSnapshotUri(cgi::Request& r);
cgi::Outcome SetSynchronizationPoint(cgi::Request& r);

// The capabilities element (tr2:Capabilities) of GetServiceCapabilities and
// of GetServices, from the device's capability record.
bool printcapabilities(soapxml::Writer& w, const ONVIF_CAPABILITIES_S& c);

}  // namespace media2
