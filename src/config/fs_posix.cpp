// The system calls behind the settings file on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "config/system.hpp"

namespace tarn::config::sys {

int openForRead(const std::string& path) {
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting, so
  // readFile gets as far as fileKind and can refuse it.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int fileKind(int fd, FileKind& kind) {
  struct stat st {};
  // Asks about the open descriptor, not the path, so the answer holds for the file that will be
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return errno;
  kind = S_ISREG(st.st_mode) ? FileKind::regular
         : S_ISDIR(st.st_mode) ? FileKind::directory
                               : FileKind::other;
  return 0;
}

int createNew(const std::string& path) {
  // O_EXCL turns a name already taken into EEXIST, on which createTempBeside tries another.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

int permissions(const std::string& path, unsigned& mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  // Drops the file-type bits. On failure `mode` is left alone, so the 0600 set by writeFilePrivate
  // stands for a new file.
  mode = st.st_mode & 07777;
  return 0;
}

int setPermissions(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }

std::ptrdiff_t readSome(int fd, char* buf, std::size_t size) { return ::read(fd, buf, size); }

std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}

int syncFile(int fd) {
  int rc = 0;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

int closeFile(int fd) { return ::close(fd); }

int replaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int syncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int rc = syncFile(fd);
  // close may change errno, so the value from the sync is put back after it.
  const int err = errno;
  ::close(fd);
  errno = err;
  return rc;
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()); }

int readLink(const std::string& path, std::string& target) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    // readlink cuts a long target without saying so, and a full buffer may hold a cut one. A
    // target of 300 bytes fills the first 256, then comes back whole in 512.
    if (static_cast<std::size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buf.resize(buf.size() * 2);  // the text may have been cut: try a larger buffer
  }
}

int openLocked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  int rc = 0;
  do {
    // Waits for the current holder. The lock goes with the open file, so closing the descriptor in
    // ~FileLock releases it.
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int statPath(const std::string& path, bool& isDir) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  isDir = S_ISDIR(st.st_mode);
  return 0;
}

int makeDir(const std::string& path) { return ::mkdir(path.c_str(), 0700); }

}  // namespace tarn::config::sys
