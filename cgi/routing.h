// Routing by service for the operation names that two services share.
//
// Stop and GetStatus belong to the PTZ and the imaging service, and
// SetSynchronizationPoint to the media and the event service; the operation
// table holds each name once (PTZ, media).  A request whose operation element
// is bound to the other service's namespace goes to that service's handler.
// GetServiceCapabilities belongs to every service; its entry answers for the
// device service, and the other services' namespaces choose theirs.
#pragma once

#include <string_view>

#include "cgi/operations.h"

namespace cgi {

// The operation of one pair, found once: everything that depends on it
// (the handler, the access class, the routing by namespace) reads it from
// here.
struct Selection {
  const Operation* op = nullptr;  // nullptr: no entry
  std::string_view ns;            // the namespace the operation element is bound to, or empty
  bool envelope = false;          // chosen by the envelope's operation element
};

// When value (the pair's value), or else text (the request text: the
// pair's name and value), is a SOAP envelope, the entry named exactly by
// the local name of the Body's first element child, and that element's
// namespace.  Otherwise the first entry whose name occurs in value, and the
// namespace of the first element of that name in text.
Selection selectoperation(std::string_view text, std::string_view value);

// The handler for op when its element is bound to ns: the handler of the
// service that ns names, or op.handler when ns names no rerouted service.
// Services that only the standard form answers are routed to in that form
// only; the specified form keeps op.handler for them.
Handler routedhandler(const Operation& op, std::string_view ns, Form form);

// The namespace URI that the first element named localname is bound to in
// text: the prefix in use for it (findnsprefix), declared on that element
// or on an enclosing one; the default namespace for an unprefixed element.
// Empty when the element or the declaration is not found.
std::string_view elementnamespace(std::string_view text, std::string_view localname);

}  // namespace cgi
