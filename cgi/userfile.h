// Changing the credentials file: under an exclusive flock of a lock file
// beside it (path + ".lock"), the new list is written to a temporary file,
// flushed to the disk and renamed over the old one, so that a reader sees
// either the old file or the new one, whole.
#pragma once

#include "cgi/credentials.h"

namespace cgi {

// Takes the lock; the lock's descriptor, or -1 (reported).
int lockusers(const char* path);
void unlockusers(int lock);

// Writes list as the new file at path (mode 0600).  0, or -1 (reported; the
// old file is left as it was).
int writeusers(const char* path, const UserList& list);

}  // namespace cgi
