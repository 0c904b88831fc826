// Operations of this service whose handlers are not built yet: they answer
// like the operations without a handler (the default fault).
#include "services/imaging/imaging.h"

namespace imaging {

cgi::Outcome GetImagingSettings(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome SetImagingSettings(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetOptions(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetMoveOptions(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome Move(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome Stop(cgi::Request&) { return cgi::Outcome::respond; }
cgi::Outcome GetStatus(cgi::Request&) { return cgi::Outcome::respond; }

}  // namespace imaging
