// The system calls behind the settings file on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/system.hpp"

namespace tarn::config::sys {

int openForRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int openForWrite(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

std::ptrdiff_t readSome(int fd, char* buf, std::size_t size) { return ::read(fd, buf, size); }

std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}

int closeFile(int fd) { return ::close(fd); }

int statPath(const std::string& path, bool& isDir) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  isDir = S_ISDIR(st.st_mode);
  return 0;
}

int makeDir(const std::string& path) { return ::mkdir(path.c_str(), 0700); }

}  // namespace tarn::config::sys
