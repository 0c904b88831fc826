// Operations of this service whose handlers are not built yet: they answer
// like the operations without a handler (the default fault).
#include "services/ptz/ptz.h"

namespace ptz {

cgi::Outcome GetNodes(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetConfigurations(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetConfigurationOptions(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetConfiguration(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome AbsoluteMove(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RelativeMove(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome ContinuousMove(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome Stop(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetStatus(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetPreset(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetPresets(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GotoPreset(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome RemovePreset(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GotoHomePosition(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetHomePosition(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SendAuxiliaryCommand(cgi::Request&) { return cgi::Outcome::respond; }

}  // namespace ptz
