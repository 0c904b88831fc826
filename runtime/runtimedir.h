// The runtime directory: the one place where the processes of the device
// service keep what they share between requests (the replay cache, the
// event store).  The CGI, the FastCGI responder and notifyd all find it
// here.
//
// ONVIF_RUNTIME_DIR names it; unset or empty, it is kRuntimeDirDefault.  It
// is created by the init scripts and `make run` (mode 0700, owned by the
// web server's user), not by the programs that use it.
#pragma once

#include <cstddef>

namespace runtime {

inline constexpr const char kRuntimeDirVariable[] = "ONVIF_RUNTIME_DIR";
inline constexpr const char kRuntimeDirDefault[] = "/var/run/onvif";
// The longest directory path taken, without its terminating zero.
inline constexpr std::size_t kRuntimeDirMax = 200;

// Where ONVIF_RUNTIME_DIR is read: the process environment, unless a front
// end hands its own lookup (the FastCGI responder reads each request's
// parameters).  A lookup returns nullptr for a variable that is not set.
using VariableLookup = const char* (*)(const char* name);
void setvariablelookup(VariableLookup lookup);

// The directory's path: ONVIF_RUNTIME_DIR, or the default.  A value longer
// than kRuntimeDirMax gives the empty text (checkruntimedir refuses it).
const char* runtimedir();

enum class DirCheck : int {
  ok = 0,
  missing = -1,       // it does not exist or cannot be examined
  notdirectory = -2,  // it is something else
  othersmaywrite = -3,  // group or others may write into it
  foreignowner = -4,  // owned by neither this process's user nor root
  toolong = -5,       // the path is longer than kRuntimeDirMax
};

// Whether path may hold shared state: an existing directory that only its
// owner may write, owned by this process's effective user or root.
DirCheck checkruntimedir(const char* path);

// One line for a check's result ("not a directory", ...).
const char* dircheckreason(DirCheck result);

// path/name into out (size n); the length, or -1 when it does not fit.
int runtimepath(const char* name, char* out, std::size_t n);

}  // namespace runtime
