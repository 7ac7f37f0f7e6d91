// The system calls behind the settings file on Windows.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "config/system.hpp"

namespace tarn::config::sys {

int openForRead(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }

int openForWrite(const std::string& path) {
  return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::ptrdiff_t readSome(int fd, char* buf, std::size_t size) {
  return ::_read(fd, buf, static_cast<unsigned>(size));
}

std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size));
}

int closeFile(int fd) { return ::_close(fd); }

int statPath(const std::string& path, bool& isDir) {
  struct _stat64 st {};
  if (::_stat64(path.c_str(), &st) != 0) return errno;
  isDir = (st.st_mode & _S_IFDIR) != 0;
  return 0;
}

int makeDir(const std::string& path) { return ::_mkdir(path.c_str()); }

}  // namespace tarn::config::sys
