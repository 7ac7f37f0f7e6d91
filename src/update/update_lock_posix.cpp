#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "update/update_lock.hpp"

namespace tarn::update {

base::Result<UpdateLock> UpdateLock::acquire(const std::string& executable) {
  // flock() locks the open file, not the name: the running program's file
  // stays the locked one while a rename puts another file under its name,
  // and a read-only descriptor is enough (a running executable cannot be
  // opened for writing). O_CLOEXEC keeps the lock out of any child.
  const int fd = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return UpdateLock(-1);
  int r = 0;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return base::fail(std::string(kAnotherUpdate));
    return UpdateLock(-1);
  }
  return UpdateLock(fd);
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

UpdateLock::~UpdateLock() { release(); }

void UpdateLock::release() noexcept {
  // Closing the last descriptor of the open file drops the lock.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace tarn::update
