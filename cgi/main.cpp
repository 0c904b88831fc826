// The ONVIF device-service CGI: one request in, one response out.
#include "cgi/dispatch.h"

namespace {
// All per-request storage, reserved once for the life of the process.
cgi::Request request;
}  // namespace

int main() { return cgi::run(request); }
