// The credentials file: one user a line, name:level:password.
//
// '#' starts a comment line; blank lines are ignored; lines may end in
// CRLF; the level is Administrator, Operator or User; in a name or a
// password %3A, %25 and %0A stand for ':', '%' and a line feed.
//
// The file is checked like a key file.  It is refused as a whole, with one
// line on standard error naming its path and the reason (never a
// password), when it is not a regular file, when group or others may read
// or write it, when it belongs to neither this program's user nor root,
// or when a line is not right: malformed, an unknown level (named), an
// empty password, a name that an earlier line has.
#pragma once

#include <cstddef>
#include <string_view>

#include "cgi/operations.h"

namespace cgi {

// Longest name and password, in bytes after decoding.
inline constexpr std::size_t kMaxUserName = 32;
inline constexpr std::size_t kMaxPassword = 64;
// The file holds at most this many users and bytes.
inline constexpr std::size_t kMaxUsers = 32;
inline constexpr std::size_t kUsersFileSize = 16384;

struct User {
  char name[kMaxUserName + 1];
  char password[kMaxPassword + 1];
  UserLevel level;
};

struct UserList {
  User users[kMaxUsers];
  std::size_t count;
};

// Parses one line (without its line feed).  0: a user; 1: a comment or blank
// line; -1: malformed.
int parseuserline(std::string_view line, User& user);

// Writes the user as one line with its line feed into out (capacity bytes).
// Returns the length, or -1 when it does not fit.
int formatuserline(const User& user, char* out, std::size_t capacity);

// Reads every user of the file at path into list.  0, or -1 when the file
// is refused (reported on standard error, list empty).
int readusers(const char* path, UserList& list);

// Looks name up in the file at path, comparing every user whatever it
// finds.  Returns 1 and fills user when the name is there; 0 when it is
// not; -1 when the file is refused.  Unless the result is 1, user holds a
// dummy secret, so that the caller can do the same work either way.
// *users, when given, receives the number of users in the file.
int finduser(const char* path, std::string_view name, User& user, std::size_t* users = nullptr);

// The level's name in the file and in ONVIF ("Administrator", ...), and
// back; -1 for an unknown name.
const char* levelname(UserLevel level);
int parselevel(std::string_view text, UserLevel& level);

}  // namespace cgi
