#include "tests/support/portlock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace testsupport {

PortLock::~PortLock() { release(); }

bool PortLock::acquire(int timeout_seconds, std::string* error) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = ".";
  std::string path = (dir / "onvif-daemonport-7654.lock").string();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (error) *error = "cannot open the port lock " + path + ": " + std::strerror(errno);
    return false;
  }
  for (int waited = 0; waited <= timeout_seconds * 10; ++waited) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (error)
    *error = "another test run holds the daemon port lock " + path + " for more than " +
             std::to_string(timeout_seconds) + " s";
  ::close(fd_);
  fd_ = -1;
  return false;
}

void PortLock::release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

int listenloopback(int port, std::string* error) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
    if (error)
      *error = "port 127.0.0.1:" + std::to_string(port) +
               " is taken (is a configuration daemon running?): " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace testsupport
