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

// The handler for a request that findoperation matched to op: the handler
// of the service that the operation element's namespace names, or
// op.handler when the element is bound to no namespace of a rerouted
// service or its binding cannot be found in text (the request text).
Handler routedhandler(const Operation& op, std::string_view text);

// The namespace URI that the first element named localname is bound to in
// text: the prefix in use for it (findnsprefix), declared on that element
// or on an enclosing one; the default namespace for an unprefixed element.
// Empty when the element or the declaration is not found.
std::string_view elementnamespace(std::string_view text, std::string_view localname);

}  // namespace cgi
