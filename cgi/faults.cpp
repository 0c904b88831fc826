#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/operations.h"

#include <cstring>

#include "soapxml/writer.h"

namespace cgi {

using soapxml::copyfield;

Outcome fault3(Request& r, const char* sub, const char* subsub, const char* reason, const char* detail) {
  FaultRecord& f = r.fault;
  std::memset(&f, 0, sizeof f);
  copyfield(f.form, kFaultForm3);
  copyfield(f.code, kFaultCodeSender);
  copyfield(f.subcode, sub);
  copyfield(f.subsubcode, subsub);
  copyfield(f.reason, reason);
  copyfield(f.detail, detail);
  return Outcome::fail;
}

namespace {

Outcome fault2code(Request& r, const char* code, const char* sub, const char* reason, const char* detail) {
  FaultRecord& f = r.fault;
  std::memset(&f, 0, sizeof f);
  copyfield(f.form, kFaultForm2);
  copyfield(f.code, code);
  copyfield(f.subcode, sub);
  copyfield(f.reason, reason);
  copyfield(f.detail, detail);
  return Outcome::fail;
}

}  // namespace

Outcome fault2(Request& r, const char* sub, const char* reason, const char* detail) {
  return fault2code(r, kFaultCodeSender, sub, reason, detail);
}

Outcome fail(Request& r, const Fault& t) {
  if (t.subsubcode == nullptr) return fault2code(r, t.code, t.subcode, t.reason, t.detail);
  fault3(r, t.subcode, t.subsubcode, t.reason, t.detail);
  copyfield(r.fault.code, t.code);
  return Outcome::fail;
}

Outcome fault3(Request& r, const Fault& standardtuple, const char* sub, const char* subsub, const char* reason,
               const char* detail) {
  if (standard(r)) return fail(r, standardtuple);
  return fault3(r, sub, subsub, reason, detail);
}

Outcome fault2(Request& r, const Fault& standardtuple, const char* sub, const char* reason, const char* detail) {
  if (standard(r)) return fail(r, standardtuple);
  return fault2(r, sub, reason, detail);
}

Outcome faultordefault(Request& r, const Fault& standardtuple) {
  if (standard(r)) return fail(r, standardtuple);
  return Outcome::respond;
}

Outcome failunavailable(Request& r) {
  return fault2code(r, kFaultCodeReceiver, subcode::kAction, kUnavailableReason, kUnavailableDetail);
}

Outcome failnotsupported(Request& r) {
  return fault2code(r, kFaultCodeReceiver, subcode::kActionNotSupported, kNotSupportedReason, kNotSupportedDetail);
}

Outcome faileventstore(Request& r) {
  return fault2code(r, kFaultCodeReceiver, subcode::kAction, kEventStoreReason, kEventStoreDetail);
}

Outcome failinvalidtext(Request& r) {
  return fault2(r, subcode::kInvalidArgVal, kInvalidTextReason, kInvalidTextDetail);
}

void setdefaultfault(FaultRecord& f) {
  std::memset(&f, 0, sizeof f);
  copyfield(f.form, kFaultForm3);
  copyfield(f.code, kFaultCodeSender);
  copyfield(f.subcode, subcode::kOperationProhibited);
  copyfield(f.subsubcode, subsubcode::kScopeOverwrite);
  copyfield(f.reason, kDefaultReason);
  copyfield(f.detail, kDefaultDetail);
}

Outcome respondatonce(Request&) { return Outcome::respond; }

// The standard form does not carry these out either.
Outcome failunspecific(Request& r) {
  if (standard(r)) return failnotsupported(r);
  return fault3(r, subcode::kInvalidArgVal, "", "", "");
}

}  // namespace cgi
