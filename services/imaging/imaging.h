// Handlers of the imaging service, one per operation (see cgi/operations.cpp).
#pragma once

#include "cgi/request.h"

namespace imaging {

cgi::Outcome GetImagingSettings(cgi::Request& r);
cgi::Outcome SetImagingSettings(cgi::Request& r);
cgi::Outcome GetOptions(cgi::Request& r);
cgi::Outcome GetMoveOptions(cgi::Request& r);
cgi::Outcome Move(cgi::Request& r);
cgi::Outcome Stop(cgi::Request& r);
cgi::Outcome GetStatus(cgi::Request& r);

}  // namespace imaging
