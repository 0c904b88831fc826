// FastCGI mode: the same program as a FastCGI responder.
//
// A web server that starts the program as a FastCGI application (lighttpd's
// mod_fastcgi with bin-path) hands it a listening socket as standard input.
// The responder accepts one connection at a time and serves each request
// on it with cgi::run, through a channel that carries the request's
// parameters, its FCGI_STDIN stream and its FCGI_STDOUT stream, so that a
// request sees what a CGI run of it sees.
#pragma once

#include "cgi/request.h"

namespace fastcgi {

// A request must arrive whole within this many seconds of the responder
// starting to wait for it (on a new connection, or on a kept one after the
// previous answer); otherwise its connection is closed, so that a client
// that sends nothing, or stops halfway, does not hold the responder, which
// serves one connection at a time.
inline constexpr int kReadDeadlineSeconds = 5;

// Whether fd is a socket that listens (a socket without a peer), as a web
// server leaves standard input for a FastCGI application.
bool islistening(int fd);

// Serves requests from the listening socket until the request limit
// (ONVIF_FCGI_MAX_REQUESTS in the process environment; unset or 0 for none)
// is reached or the socket fails; r is the storage of every request.
// Returns the process's exit status.
int serve(int listener, cgi::Request& r);

}  // namespace fastcgi
