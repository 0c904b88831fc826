// SOAP fault texts and the helpers that fill the fault record.
//
// Every fault of this system has the code "env:Sender".  Handlers name the
// subcodes below and give their own reason and detail texts.
#pragma once

#include "cgi/request.h"

namespace cgi {

inline constexpr const char kFaultForm3[] = "SOAPError3";
inline constexpr const char kFaultForm2[] = "SOAPError2";
inline constexpr const char kFaultCodeSender[] = "env:Sender";
inline constexpr const char kFaultCodeReceiver[] = "env:Receiver";

namespace subcode {
inline constexpr const char kOperationProhibited[] = "ter:OperationProhibited";
inline constexpr const char kInvalidArgVal[] = "ter:InvalidArgVal";
inline constexpr const char kInvalidArgs[] = "ter:InvalidArgs";
inline constexpr const char kNotAuthorized[] = "ter:NotAuthorized";
inline constexpr const char kAction[] = "ter:Action";
inline constexpr const char kActionNotSupported[] = "ter:ActionNotSupported";
}  // namespace subcode

namespace subsubcode {
inline constexpr const char kScopeOverwrite[] = "ter:ScopeOverwrite";
inline constexpr const char kInvalidHostname[] = "ter:InvalidHostname";
inline constexpr const char kInvalidIPv4Address[] = "ter:InvalidIPv4Address";
inline constexpr const char kInvalidDnsName[] = "ter:InvalidDnsName";
inline constexpr const char kInvalidTimeZone[] = "ter:InvalidTimeZone";
inline constexpr const char kInvalidDateTime[] = "ter:InvalidDateTime";
inline constexpr const char kSystemlogUnavailable[] = "ter:SystemlogUnavailable";
inline constexpr const char kToken[] = "ter:Token";
inline constexpr const char kName[] = "ter:Name";
inline constexpr const char kNoProfile[] = "ter:NoProfile";
inline constexpr const char kOperationProhibited[] = "ter:OperationProhibited";
inline constexpr const char kNoEntity[] = "ter:NoEntity";
inline constexpr const char kNoNodeName[] = "ter:NoNodeName";
inline constexpr const char kNoNodeToken[] = "ter:NoNodeToken";
inline constexpr const char kNoConfiguration[] = "ter:NoConfiguration";
inline constexpr const char kUsernameClash[] = "ter:UsernameClash";
inline constexpr const char kUsernameTooLong[] = "ter:UsernameTooLong";
inline constexpr const char kUsernameTooShort[] = "ter:UsernameTooShort";
inline constexpr const char kPasswordTooLong[] = "ter:PasswordTooLong";
inline constexpr const char kPassword[] = "ter:Password";
inline constexpr const char kAnonymousNotAllowed[] = "ter:AnonymousNotAllowed";
inline constexpr const char kTooManyUsers[] = "ter:TooManyUsers";
inline constexpr const char kUsernameMissing[] = "ter:UsernameMissing";
inline constexpr const char kFixedUser[] = "ter:FixedUser";
}  // namespace subsubcode

// The default fault of the specified form: every unsupported operation,
// empty answer and missing pair list.  The standard form answers those
// with failnotsupported.
inline constexpr const char kDefaultReason[] = "ScopeOverwrite";
#define DEFAULT_FAULT_DETAIL_FIRST "Scope parameter overwrites fixed device scope setting, command rejected."
inline constexpr const char kDefaultDetail[] = DEFAULT_FAULT_DETAIL_FIRST " Temporary don't support!";

// An exchange with the configuration daemon failed (ipc::exchangefailed):
// the request is answered with this, whatever its handler ended with.
inline constexpr const char kUnavailableReason[] = "Configuration service unavailable";
inline constexpr const char kUnavailableDetail[] = "The camera's configuration service did not answer.";

// A request value that is not well-formed XML text (cgi::admittext).
inline constexpr const char kInvalidTextReason[] = "Invalid argument value";
inline constexpr const char kInvalidTextDetail[] = "A value is not valid XML text.";

// An operation the device does not carry out (the standard form): an
// unknown operation, or one the camera has no means for.
inline constexpr const char kNotSupportedReason[] = "Optional Action Not Implemented";
inline constexpr const char kNotSupportedDetail[] = "The device does not carry out this operation.";

Outcome failunavailable(Request& r);
// env:Receiver / ter:ActionNotSupported, HTTP 500 in the standard form.
Outcome failnotsupported(Request& r);
Outcome failinvalidtext(Request& r);

// The refusal of an operation for want of credentials or rights.
inline constexpr const char kNotAuthorizedReason[] = "Sender not Authorized";
inline constexpr const char kNotAuthorizedDetail[] =
    "The action requested requires authorization and the sender is not authorized.";

// Fill the fault record (cleared first) and return Outcome::fail.
Outcome fault3(Request& r, const char* subcode, const char* subsubcode, const char* reason,
               const char* detail);
Outcome fault2(Request& r, const char* subcode, const char* reason, const char* detail);

void setdefaultfault(FaultRecord& f);

}  // namespace cgi
