// Handlers of the ptz service, one per operation (see cgi/operations.cpp).
#pragma once

#include "cgi/request.h"

namespace ptz {

cgi::Outcome GetNodes(cgi::Request& r);
cgi::Outcome GetConfigurations(cgi::Request& r);
cgi::Outcome GetConfigurationOptions(cgi::Request& r);
cgi::Outcome GetConfiguration(cgi::Request& r);
cgi::Outcome SetConfiguration(cgi::Request& r);
cgi::Outcome AbsoluteMove(cgi::Request& r);
cgi::Outcome RelativeMove(cgi::Request& r);
cgi::Outcome ContinuousMove(cgi::Request& r);
cgi::Outcome Stop(cgi::Request& r);
cgi::Outcome GetStatus(cgi::Request& r);
cgi::Outcome SetPreset(cgi::Request& r);
cgi::Outcome GetPresets(cgi::Request& r);
cgi::Outcome GotoPreset(cgi::Request& r);
cgi::Outcome RemovePreset(cgi::Request& r);
cgi::Outcome GotoHomePosition(cgi::Request& r);
cgi::Outcome SetHomePosition(cgi::Request& r);
cgi::Outcome SendAuxiliaryCommand(cgi::Request& r);

}  // namespace ptz
