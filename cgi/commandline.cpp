#include "cgi/commandline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "onvif/version.h"

namespace cgi {

namespace {

constexpr const char kUsage[] =
    "usage: device_service [--help | --version]\n"
    "\n"
    "The ONVIF device service: a CGI program that a web server starts once for\n"
    "every request to /onvif/device_service, or a FastCGI responder when it is\n"
    "started with a listening socket as standard input (lighttpd's bin-path).\n"
    "From a shell, one request by hand:\n"
    "  printf '%s' \"$body\" | env -i REQUEST_METHOD=POST CONTENT_LENGTH=${#body} device_service\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "The web server sets, per request:\n"
    "  REQUEST_METHOD, CONTENT_LENGTH, QUERY_STRING  the request (POST body on standard input)\n"
    "  HTTPS=on, SERVER_PORT     a request over TLS: addresses with https:// and that port\n"
    "  SERVER_ADDR, SERVER_NAME  the host of the subscription address\n"
    "  HTTP_AUTHORIZATION        HTTP Digest credentials\n"
    "and, from its configuration:\n"
    "  ONVIF_FORM           specified (default) or standard: the answer form\n"
    "  ONVIF_USERS          credentials file; set, authentication is on (default: off)\n"
    "  ONVIF_REPLAY_CACHE   file of accepted WS-UsernameTokens (default: none)\n"
    "  ONVIF_AUTH_SKEW      seconds a token's Created may differ from the clock (default 300)\n"
    "  ONVIF_RUNTIME_DIR    the state shared between requests (default /var/run/onvif)\n"
    "  ONVIF_FCGI_MAX_REQUESTS  FastCGI: requests before the process ends (default: no limit)\n"
    "The configuration daemon is reached on 127.0.0.1:7654.\n";

// Whether a web server started the program: it sets these for every CGI.
bool startedbywebserver() {
  return std::getenv("GATEWAY_INTERFACE") != nullptr || std::getenv("REQUEST_METHOD") != nullptr;
}

}  // namespace

int commandline(int argc, char** argv) {
  if (argc < 2 || startedbywebserver()) return -1;
  const char* a = argv[1];
  if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(a, "--version") == 0) {
    std::printf("device_service %s\n", onvif::kVersion);
    return 0;
  }
  std::fprintf(stderr, "device_service: unknown option %s\n", a);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace cgi
