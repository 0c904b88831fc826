// CGI request intake: the query string (GET, HEAD) or the body (POST) split
// into an ordered list of name/value pairs.
#pragma once

#include "cgi/request.h"

namespace cgi {

// The CGI pair list: name 0, value 0, name 1, value 1, ..., closed by one null
// pointer in the place of the next name.  Every text is its own heap copy.
// Returns nullptr on failure, after writing one diagnostic line to stderr.
// In the standard form a POST body is one SOAP document: one pair with an
// empty name and the body, unchanged, as its value (no '+', '&' or '%'
// decoding); a query string is read as in the specified form.
char** getcgivars(Form form = Form::specified);

// The request's input as it arrived (the POST body, or the query string),
// before any '+' or %XX decoding; empty before getcgivars or when it failed.
const char* rawrequest();

// Frees the list that getcgivars returned last, and its texts.  A CGI never
// needs it (the process ends); a responder that serves many requests does.
void releasecgivars();

// The value of a request variable (the environment of a CGI run), or
// "(NULL)" when it is not set.
const char* cgigetenv(const char* name);

// %XX decoding in place.  A '%' with fewer than two characters after it is
// copied as it stands.
void unescapeinplace(char* text);

// atoi semantics (leading blanks, sign, digits), saturating at the int range.
int atoisat(const char* text);

}  // namespace cgi
