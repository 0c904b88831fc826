#include "cgi/credentials.h"

#include <fcntl.h>
#include <unistd.h>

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

// The whole file into buffer; its length, or -1 (reported).
int readfile(const char* path, char* buffer, std::size_t capacity) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "device_service: the credentials file cannot be opened: %s\n", std::strerror(errno));
    return -1;
  }
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "device_service: the credentials file cannot be read: %s\n", std::strerror(errno));
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got == capacity) {
      std::fprintf(stderr, "device_service: the credentials file is larger than %u bytes\n",
                   static_cast<unsigned>(capacity - 1));
      ::close(fd);
      return -1;
    }
  }
  ::close(fd);
  buffer[got] = 0;
  return static_cast<int>(got);
}

// Calls each(user) for every user line of text, reporting malformed lines.
template <typename F>
void eachuser(std::string_view text, F each) {
  int number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    User user;
    const int r = parseuserline(line, user);
    if (r < 0) std::fprintf(stderr, "device_service: credentials file line %d ignored: malformed\n", number);
    if (r == 0) each(user);
  }
}

char filebuffer[kUsersFileSize];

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
  std::memset(&list, 0, sizeof list);
  const int n = readfile(path, filebuffer, sizeof filebuffer);
  if (n < 0) return -1;
  eachuser(std::string_view(filebuffer, static_cast<std::size_t>(n)), [&](const User& u) {
    if (list.count < kMaxUsers) list.users[list.count++] = u;
  });
  return 0;
}

int finduser(const char* path, std::string_view name, User& found) {
  // The dummy secret stands in for an unknown user; it is never compared
  // successfully because the result below is 0 then.
  std::memset(&found, 0, sizeof found);
  std::memset(found.password, 'x', kMaxPassword / 2);
  char wanted[kMaxUserName + 1] = {};
  const bool fits = name.size() <= kMaxUserName;
  std::memcpy(wanted, name.data(), fits ? name.size() : 0);
  int hit = 0;
  const int n = readfile(path, filebuffer, sizeof filebuffer);
  if (n < 0) return 0;
  // Every line is compared in full and the match is kept without a branch
  // on the comparison, so that the time does not tell whether, or where,
  // the name was found.
  eachuser(std::string_view(filebuffer, static_cast<std::size_t>(n)), [&](const User& u) {
    const unsigned char same = crypto::equal(reinterpret_cast<const std::uint8_t*>(u.name),
                                             reinterpret_cast<const std::uint8_t*>(wanted), sizeof wanted) & fits;
    const unsigned char mask = static_cast<unsigned char>(0u - same);
    const auto* from = reinterpret_cast<const unsigned char*>(&u);
    auto* to = reinterpret_cast<unsigned char*>(&found);
    for (std::size_t i = 0; i < sizeof found; ++i) to[i] = static_cast<unsigned char>((to[i] & ~mask) | (from[i] & mask));
    hit |= same;
  });
  return hit;
}

}  // namespace cgi
