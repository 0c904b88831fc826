// The operation table and its two lookups: by the exact name of a SOAP
// envelope's operation element, and by substring search for other request
// texts.
#pragma once

#include <cstddef>
#include <string_view>

#include "cgi/request.h"

namespace cgi {

struct Operation {
  std::string_view name;  // the exact text searched for in the pair's value
  Handler handler;
};

inline constexpr std::size_t kOperationCount = 152;

// The table, kOperationCount entries in table order.
const Operation* operations();

// The first entry whose name occurs in value, or nullptr: the lookup of a
// request text that is not a SOAP envelope.
const Operation* findoperation(std::string_view value);

// The entry of exactly that name, or nullptr: the lookup of a SOAP
// envelope's operation element.
const Operation* exactoperation(std::string_view name);

// Access classes of the operations and the user levels.  Levels are ordered:
// each allows what the one below it allows.
enum class AccessClass : unsigned char {
  PRE_AUTH,               // no credentials needed; credentials sent are ignored
  READ_SYSTEM,            // User and above
  READ_SYSTEM_SENSITIVE,  // Operator and above
  READ_SYSTEM_SECRET,     // Administrator
  WRITE_SYSTEM,           // Administrator
  UNRECOVERABLE,          // Administrator
  READ_MEDIA,             // User and above
  ACTUATE,                // Operator and above
};

enum class UserLevel : unsigned char { Anonymous, User, Operator, Administrator };

struct OperationAccess {
  std::string_view name;  // an operation name, as in the operation table
  AccessClass access;
};

// The access class table, by operation name.  It may name operations that
// the operation table does not hold yet.
const OperationAccess* accesstable(std::size_t* count);

// The class of the named operation; an operation the table does not class
// needs an Administrator (UNRECOVERABLE).
AccessClass accessclass(std::string_view name);

// Whether a user of that level may call an operation of that class.
bool allows(UserLevel level, AccessClass access);

// Entries without a handler of their own.
Outcome respondatonce(Request& r);  // answered as not supported: the default fault
Outcome failunspecific(Request& r); // three-level InvalidArgVal fault with empty texts

}  // namespace cgi
