#include "cgi/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cgi/crypto.h"

namespace cgi {

namespace {

constexpr std::string_view kLevels[] = {"", "User", "Operator", "Administrator"};

// Decodes a field of a line into out (capacity bytes, zero-terminated).
// Returns its length, or -1 for a bad escape or a field too long.
int decodefield(std::string_view field, char* out, std::size_t capacity) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c == '%') {
      std::string_view e = field.substr(i + 1, 2);
      if (e == "3A" || e == "3a") c = ':';
      else if (e == "25") c = '%';
      else if (e == "0A" || e == "0a") c = '\n';
      else return -1;
      i += 2;
    }
    if (n + 1 >= capacity) return -1;
    out[n++] = c;
  }
  out[n] = 0;
  return static_cast<int>(n);
}

int encodefield(std::string_view text, char* out, std::size_t capacity) {
  std::size_t n = 0;
  for (char c : text) {
    const char* e = c == ':' ? "%3A" : c == '%' ? "%25" : c == '\n' ? "%0A" : nullptr;
    const std::size_t w = e != nullptr ? 3 : 1;
    if (n + w >= capacity) return -1;
    if (e != nullptr) std::memcpy(out + n, e, 3);
    else out[n] = c;
    n += w;
  }
  out[n] = 0;
  return static_cast<int>(n);
}

// Why the file at path is refused: one line on standard error.
__attribute__((format(printf, 2, 3))) void refuse(const char* path, const char* format, ...) {
  char reason[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  std::fprintf(stderr, "device_service: credentials file %s refused: %s\n", path, reason);
}

// A level as the file wrote it, printable: at most 24 bytes, anything but
// printable ASCII as '?'.
void printable(std::string_view text, char* out, std::size_t capacity) {
  std::size_t n = 0;
  for (char c : text) {
    if (n + 1 >= capacity || n >= 24) break;
    out[n++] = c >= 0x20 && c < 0x7f && c != '"' ? c : '?';
  }
  out[n] = 0;
}

// The whole file into buffer, when it is a regular file that only its owner
// (this process's user or root) may read or write: its length, or -1
// (reported).
int readfile(const char* path, char* buffer, std::size_t capacity) {
  if (path[0] == 0) {
    refuse(path, "ONVIF_USERS is empty");
    return -1;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    refuse(path, "it cannot be opened: %s", std::strerror(errno));
    return -1;
  }
  struct stat st {};
  int refused = 1;
  if (::fstat(fd, &st) != 0) refuse(path, "it cannot be examined: %s", std::strerror(errno));
  else if (!S_ISREG(st.st_mode)) refuse(path, "it is not a regular file");
  else if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0)
    refuse(path, "mode %04o lets group or others read or write it (0600 wanted)",
           static_cast<unsigned>(st.st_mode & 07777));
  else if (st.st_uid != ::geteuid() && st.st_uid != 0)
    refuse(path, "it belongs to uid %u, neither this program's user nor root", static_cast<unsigned>(st.st_uid));
  else refused = 0;
  if (refused != 0) {
    ::close(fd);
    return -1;
  }
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      refuse(path, "it cannot be read: %s", std::strerror(errno));
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got == capacity) {
      refuse(path, "it is larger than %u bytes", static_cast<unsigned>(capacity - 1));
      ::close(fd);
      return -1;
    }
  }
  ::close(fd);
  buffer[got] = 0;
  return static_cast<int>(got);
}

// Every user line of text into list, checked: 0, or -1 with the line that
// is not right reported.
int parseusers(const char* path, std::string_view text, UserList& list) {
  std::memset(&list, 0, sizeof list);
  int lines[kMaxUsers] = {};
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    User user;
    const int r = parseuserline(line, user);
    if (r == 1) continue;
    if (r < 0) {
      // Name what is wrong where it can be told without the secret.
      std::string_view body = line;
      if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
      const std::size_t a = body.find(':');
      const std::size_t b = a == std::string_view::npos ? a : body.find(':', a + 1);
      UserLevel level;
      if (b != std::string_view::npos && parselevel(body.substr(a + 1, b - a - 1), level) != 0) {
        char shown[32];
        printable(body.substr(a + 1, b - a - 1), shown, sizeof shown);
        refuse(path, "line %d: the level \"%s\" is not Administrator, Operator or User", number, shown);
      } else {
        refuse(path, "line %d is not name:level:password", number);
      }
      return -1;
    }
    if (user.password[0] == 0) {
      refuse(path, "line %d: the password is empty", number);
      return -1;
    }
    for (std::size_t i = 0; i < list.count; ++i)
      if (std::strcmp(list.users[i].name, user.name) == 0) {
        refuse(path, "line %d: the name of line %d again", number, lines[i]);
        return -1;
      }
    if (list.count == kMaxUsers) {
      refuse(path, "line %d: more than %u users", number, static_cast<unsigned>(kMaxUsers));
      return -1;
    }
    lines[list.count] = number;
    list.users[list.count++] = user;
  }
  return 0;
}

char filebuffer[kUsersFileSize];
UserList userlist;

}  // namespace

const char* levelname(UserLevel level) {
  return kLevels[static_cast<int>(level)].data();
}

int parselevel(std::string_view text, UserLevel& level) {
  for (int i = 1; i < 4; ++i)
    if (text == kLevels[i]) {
      level = static_cast<UserLevel>(i);
      return 0;
    }
  return -1;
}

int parseuserline(std::string_view line, User& user) {
  std::memset(&user, 0, sizeof user);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t first = 0;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
  if (first == line.size() || line[first] == '#') return 1;
  const std::size_t a = line.find(':');
  const std::size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
  if (b == std::string_view::npos) return -1;
  if (decodefield(line.substr(0, a), user.name, sizeof user.name) <= 0) return -1;
  if (parselevel(line.substr(a + 1, b - a - 1), user.level) != 0) return -1;
  if (decodefield(line.substr(b + 1), user.password, sizeof user.password) < 0) return -1;
  return 0;
}

int formatuserline(const User& user, char* out, std::size_t capacity) {
  char name[3 * kMaxUserName + 1], password[3 * kMaxPassword + 1];
  if (encodefield(user.name, name, sizeof name) < 0 || encodefield(user.password, password, sizeof password) < 0)
    return -1;
  const int n = std::snprintf(out, capacity, "%s:%s:%s\n", name, levelname(user.level), password);
  return n < 0 || static_cast<std::size_t>(n) >= capacity ? -1 : n;
}

int readusers(const char* path, UserList& list) {
  const int n = readfile(path, filebuffer, sizeof filebuffer);
  if (n < 0 || parseusers(path, std::string_view(filebuffer, static_cast<std::size_t>(n)), list) != 0) {
    std::memset(&list, 0, sizeof list);
    std::memset(filebuffer, 0, sizeof filebuffer);
    return -1;
  }
  std::memset(filebuffer, 0, sizeof filebuffer);
  return 0;
}

int finduser(const char* path, std::string_view name, User& found, std::size_t* users) {
  // The dummy secret stands in for an unknown user; it is never compared
  // successfully because the result below is 0 then.
  std::memset(&found, 0, sizeof found);
  std::memset(found.password, 'x', kMaxPassword / 2);
  if (users != nullptr) *users = 0;
  char wanted[kMaxUserName + 1] = {};
  const bool fits = name.size() <= kMaxUserName;
  if (fits && !name.empty()) std::memcpy(wanted, name.data(), name.size());
  if (readusers(path, userlist) != 0) return -1;
  if (users != nullptr) *users = userlist.count;
  // Every user is compared in full and the match is kept without a branch
  // on the comparison, so that the time does not tell whether, or where,
  // the name was found.
  int hit = 0;
  for (std::size_t k = 0; k < userlist.count; ++k) {
    const User& u = userlist.users[k];
    const unsigned char same = crypto::equal(reinterpret_cast<const std::uint8_t*>(u.name),
                                             reinterpret_cast<const std::uint8_t*>(wanted), sizeof wanted) & fits;
    const unsigned char mask = static_cast<unsigned char>(0u - same);
    const auto* from = reinterpret_cast<const unsigned char*>(&u);
    auto* to = reinterpret_cast<unsigned char*>(&found);
    for (std::size_t i = 0; i < sizeof found; ++i) to[i] = static_cast<unsigned char>((to[i] & ~mask) | (from[i] & mask));
    hit |= same;
  }
  std::memset(&userlist, 0, sizeof userlist);
  return hit;
}

}  // namespace cgi
