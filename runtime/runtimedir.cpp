#include "runtime/runtimedir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace runtime {

namespace {
VariableLookup lookup = nullptr;
}  // namespace

void setvariablelookup(VariableLookup l) { lookup = l; }

const char* runtimedir() {
  const char* dir = lookup != nullptr ? lookup(kRuntimeDirVariable) : std::getenv(kRuntimeDirVariable);
  if (dir == nullptr || dir[0] == 0) return kRuntimeDirDefault;
  if (std::strlen(dir) > kRuntimeDirMax) return "";
  return dir;
}

DirCheck checkruntimedir(const char* path) {
  if (path == nullptr || path[0] == 0) return DirCheck::toolong;
  if (std::strlen(path) > kRuntimeDirMax) return DirCheck::toolong;
  struct stat st {};
  if (::stat(path, &st) != 0) return DirCheck::missing;
  if (!S_ISDIR(st.st_mode)) return DirCheck::notdirectory;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return DirCheck::othersmaywrite;
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return DirCheck::foreignowner;
  return DirCheck::ok;
}

const char* dircheckreason(DirCheck result) {
  switch (result) {
    case DirCheck::ok: return "usable";
    case DirCheck::missing: return "does not exist";
    case DirCheck::notdirectory: return "is not a directory";
    case DirCheck::othersmaywrite: return "may be written by group or others";
    case DirCheck::foreignowner: return "is owned by another user";
    case DirCheck::toolong: return "is empty or too long a path";
  }
  return "unusable";
}

int runtimepath(const char* name, char* out, std::size_t n) {
  const char* dir = runtimedir();
  const std::size_t d = std::strlen(dir), k = std::strlen(name);
  if (d == 0 || d + 1 + k + 1 > n) return -1;
  std::memcpy(out, dir, d);
  out[d] = '/';
  std::memcpy(out + d + 1, name, k + 1);
  return static_cast<int>(d + 1 + k);
}

}  // namespace runtime
