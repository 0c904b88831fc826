#include "cgi/userfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cgi {

namespace {

char contents[kUsersFileSize];

bool writeall(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The folder of path into out, for the fsync after the rename.
void folderof(const char* path, char* out, std::size_t capacity) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(out, capacity, ".");
  } else {
    const int n = static_cast<int>(slash - path);
    std::snprintf(out, capacity, "%.*s", n == 0 ? 1 : n, path);
  }
}

}  // namespace

int lockusers(const char* path) {
  char lockpath[4096];
  if (std::snprintf(lockpath, sizeof lockpath, "%s.lock", path) >= static_cast<int>(sizeof lockpath)) return -1;
  const int fd = ::open(lockpath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    std::fprintf(stderr, "device_service: the credentials file cannot be locked: %s\n", std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

void unlockusers(int lock) {
  ::flock(lock, LOCK_UN);
  ::close(lock);
}

int writeusers(const char* path, const UserList& list) {
  static constexpr char kHeader[] = "# name:level:password (%3A, %25, %0A stand for ':', '%', a line feed)\n";
  std::size_t n = sizeof kHeader - 1;
  std::memcpy(contents, kHeader, n);
  for (std::size_t i = 0; i < list.count; ++i) {
    const int w = formatuserline(list.users[i], contents + n, sizeof contents - n);
    if (w < 0) {
      std::fprintf(stderr, "device_service: the users do not fit the credentials file\n");
      return -1;
    }
    n += static_cast<std::size_t>(w);
  }
  char temporary[4096], folder[4096];
  if (std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", path) >= static_cast<int>(sizeof temporary)) return -1;
  const int fd = ::mkstemp(temporary);
  if (fd < 0) {
    std::fprintf(stderr, "device_service: the credentials file cannot be written: %s\n", std::strerror(errno));
    return -1;
  }
  const bool ok = ::fchmod(fd, 0600) == 0 && writeall(fd, contents, n) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temporary, path) != 0) {
    std::fprintf(stderr, "device_service: the credentials file cannot be written: %s\n", std::strerror(errno));
    ::unlink(temporary);
    return -1;
  }
  folderof(path, folder, sizeof folder);
  const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace cgi
