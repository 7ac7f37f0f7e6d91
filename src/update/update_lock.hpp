#pragma once
// One update at a time per program: two runs that both replaced the same
// executable would race each other's files.

#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace tarn::update {

// The message when another run holds the lock.
inline constexpr std::string_view kAnotherUpdate = "another tarn update is running";

// An exclusive lock on the executable file that an update replaces, held
// until the object goes (or the process ends, however it ends: the system
// drops the lock with the process).
class UpdateLock {
 public:
  // Takes the lock on `executable` without waiting; fails with
  // kAnotherUpdate while another process holds it. Where the file cannot be
  // opened or the file system has no locks, the update goes on without one:
  // the lock only tells a second run to stop, the install itself never
  // depends on it.
  static base::Result<UpdateLock> acquire(const std::string& executable);

  UpdateLock(UpdateLock&& other) noexcept;
  UpdateLock& operator=(UpdateLock&& other) noexcept;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  ~UpdateLock();

 private:
  explicit UpdateLock(std::intptr_t handle) : handle_(handle) {}
  void release() noexcept;

  // The open file (a descriptor on POSIX, a HANDLE on Windows); -1 for none.
  std::intptr_t handle_ = -1;
};

}  // namespace tarn::update
