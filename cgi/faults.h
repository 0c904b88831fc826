// SOAP fault texts and the helpers that fill the fault record.
//
// Every fault of the specified form has the code "env:Sender".  Handlers
// name the subcodes below and give their own reason and detail texts; for
// the standard form they name one of the tuples of standardfault.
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
inline constexpr const char kNoConfig[] = "ter:NoConfig";
inline constexpr const char kStreamConflict[] = "ter:StreamConflict";
inline constexpr const char kPresetExist[] = "ter:PresetExist";
inline constexpr const char kTooManyScopes[] = "ter:TooManyScopes";
inline constexpr const char kServiceNotSupported[] = "ter:ServiceNotSupported";
inline constexpr const char kNoSuchService[] = "ter:NoSuchService";
inline constexpr const char kMaxNVTProfiles[] = "ter:MaxNVTProfiles";
inline constexpr const char kInvalidStreamSetup[] = "ter:InvalidStreamSetup";
}  // namespace subsubcode

// A fault tuple: code, subcode, sub-subcode (nullptr: the two-level form),
// reason and detail.
struct Fault {
  const char* code;
  const char* subcode;
  const char* subsubcode;
  const char* reason;
  const char* detail;
};

// The standard form's fault tuples: the codes of ONVIF's fault tables, and
// reasons and details as plain sentences.  A handler names the tuple of the
// standard form beside its specified texts, at the one point where it fails
// (fault3 and fault2 below); the specified form keeps its own texts.
namespace standardfault {
inline constexpr Fault kMissingArgument{kFaultCodeSender, subcode::kInvalidArgs, nullptr, "Invalid arguments",
                                        "A required argument of the operation is missing."};
inline constexpr Fault kInvalidArgVal{kFaultCodeSender, subcode::kInvalidArgVal, nullptr, "Argument value invalid",
                                      "An argument of the operation has a value the device does not accept."};
inline constexpr Fault kInvalidHostname{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kInvalidHostname,
                                        "Invalid host name",
                                        "The requested host name is not a valid host name."};
inline constexpr Fault kInvalidIPv4Address{kFaultCodeSender, subcode::kInvalidArgVal,
                                           subsubcode::kInvalidIPv4Address, "Invalid IPv4 address",
                                           "The suggested IPv4 address is invalid."};
inline constexpr Fault kInvalidDnsName{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kInvalidDnsName,
                                       "Invalid DNS name", "The suggested NTP server name is invalid."};
inline constexpr Fault kInvalidTimeZone{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kInvalidTimeZone,
                                        "Invalid time zone", "An invalid time zone was specified."};
inline constexpr Fault kInvalidDateTime{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kInvalidDateTime,
                                        "Invalid date or time", "An invalid date or time was specified."};
inline constexpr Fault kServiceNotSupported{kFaultCodeSender, subcode::kInvalidArgVal,
                                            subsubcode::kServiceNotSupported, "Service not supported",
                                            "The supplied network service is not supported."};
inline constexpr Fault kNoSuchService{kFaultCodeReceiver, subcode::kActionNotSupported, subsubcode::kNoSuchService,
                                      "No such service",
                                      "The requested service category is not supported by the device."};
inline constexpr Fault kScopeOverwrite{kFaultCodeSender, subcode::kOperationProhibited, subsubcode::kScopeOverwrite,
                                       "Scope overwrite",
                                       "Scope parameter overwrites fixed device scope setting, command rejected."};
inline constexpr Fault kTooManyScopes{kFaultCodeReceiver, subcode::kAction, subsubcode::kTooManyScopes,
                                      "Too many scopes",
                                      "The requested scope list exceeds the supported number of scopes."};
inline constexpr Fault kNoProfile{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kNoProfile, "No such profile",
                                  "The requested profile token does not exist."};
inline constexpr Fault kNoConfig{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kNoConfig,
                                 "No such configuration", "The requested configuration does not exist."};
inline constexpr Fault kStreamConflict{kFaultCodeSender, subcode::kOperationProhibited, subsubcode::kStreamConflict,
                                       "Stream conflict",
                                       "Specification of StreamType or Transport part in StreamSetup causes "
                                       "conflict with other streams."};
inline constexpr Fault kNoEntity{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kNoEntity, "No such node",
                                 "The requested PTZ node does not exist."};
inline constexpr Fault kMaxNVTProfiles{kFaultCodeReceiver, subcode::kAction, subsubcode::kMaxNVTProfiles,
                                       "Maximum number of profiles",
                                       "The maximum number of supported profiles has been reached."};
inline constexpr Fault kInvalidStreamSetup{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kInvalidStreamSetup,
                                           "Invalid stream setup",
                                           "The requested streaming protocol is not supported."};
inline constexpr Fault kPresetExist{kFaultCodeSender, subcode::kInvalidArgVal, subsubcode::kPresetExist,
                                    "Preset name exists", "The requested name already exists for another preset."};
}  // namespace standardfault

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

// The event service's subscriptions (standard form).
inline constexpr const char kUnknownSubscriptionReason[] = "Unknown subscription";
inline constexpr const char kUnknownSubscriptionDetail[] = "The subscription does not exist or has expired.";
inline constexpr const char kNoSubscriptionRoomReason[] = "Too many subscriptions";
inline constexpr const char kNoSubscriptionRoomDetail[] = "Every subscription of the device is in use.";
inline constexpr const char kTerminationTimeReason[] = "Unacceptable termination time";
inline constexpr const char kTerminationTimeDetail[] = "The termination time is not a duration or a time to come.";
inline constexpr const char kConsumerReason[] = "Unusable consumer reference";
inline constexpr const char kConsumerDetail[] = "The consumer address is not an http address with an IP literal.";
inline constexpr const char kEventStoreReason[] = "Event store unavailable";
inline constexpr const char kEventStoreDetail[] = "The device's event store cannot be opened.";
// The store is a device problem, so env:Receiver like the daemon's.
Outcome faileventstore(Request& r);

// The refusal of an operation for want of credentials or rights.
inline constexpr const char kNotAuthorizedReason[] = "Sender not Authorized";
inline constexpr const char kNotAuthorizedDetail[] =
    "The action requested requires authorization and the sender is not authorized.";

// Fill the fault record (cleared first) and return Outcome::fail.
Outcome fault3(Request& r, const char* subcode, const char* subsubcode, const char* reason,
               const char* detail);
Outcome fault2(Request& r, const char* subcode, const char* reason, const char* detail);
// Fill the fault record with a tuple.
Outcome fail(Request& r, const Fault& f);
// The standard form answers `standard`; the specified form the texts that
// follow it.
Outcome fault3(Request& r, const Fault& standard, const char* subcode, const char* subsubcode, const char* reason,
               const char* detail);
Outcome fault2(Request& r, const Fault& standard, const char* subcode, const char* reason, const char* detail);
// The standard form answers `standard`; the specified form the default fault
// (the outcome respond with the response buffer still empty).
Outcome faultordefault(Request& r, const Fault& standard);

void setdefaultfault(FaultRecord& f);

}  // namespace cgi
