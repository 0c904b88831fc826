// device_service started from a shell: --help, --version and nothing else.
// Started by a web server it reads no arguments (a CGI query without '='
// may arrive as arguments, RFC 3875 4.4, and is not an option).
#pragma once

namespace cgi {

// The exit status when the arguments were the command line's (usage,
// version or an unknown option); -1 when the program is to serve.
int commandline(int argc, char** argv);

}  // namespace cgi
