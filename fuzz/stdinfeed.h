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
#include <cstring>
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

// An environment variable in storage of its own, reused for every input:
// setenv keeps every value it was ever given, which over millions of
// inputs grows without bound.
class Variable {
 public:
  explicit Variable(const char* name) : name_(name) {}
  // Sets the value (cut to the storage), or removes the variable for nullptr.
  void set(const std::string* value) {
    unsetenv(name_.c_str());
    if (value == nullptr) return;
    std::string text = name_ + "=" + value->substr(0, kCapacity - name_.size() - 2);
    std::memcpy(storage_, text.c_str(), text.size() + 1);
    putenv(storage_);
  }

 private:
  static constexpr std::size_t kCapacity = (1 << 16) + 256;
  std::string name_;
  char storage_[kCapacity];
};

}  // namespace stdinfeed
