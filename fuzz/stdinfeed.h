// Standard input and the CGI environment for one fuzz input.
//
// Standard input becomes an in-memory file that each input rewrites, so the
// code under test reads it through stdio exactly as it reads a pipe from the
// web server, and sees end of file after the bytes given.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace stdinfeed {

inline void install() {
  int fd = memfd_create("stdin", 0);
  if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) std::abort();
  close(fd);
  // What the code under test prints is not looked at.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

inline void feed(const void* data, std::size_t size) {
  if (ftruncate(STDIN_FILENO, 0) != 0) std::abort();
  if (size > 0 && pwrite(STDIN_FILENO, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  std::clearerr(stdin);
  if (std::fseek(stdin, 0, SEEK_SET) != 0) std::abort();
}

inline void setorunset(const char* name, const std::string* value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value->c_str(), 1);
}

}  // namespace stdinfeed
