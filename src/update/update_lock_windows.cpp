#include <windows.h>

#include <cstdint>
#include <utility>

#include "base/native.hpp"
#include "update/update_lock.hpp"

namespace tarn::update {

namespace {

HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The lock covers one byte far past the end of any executable, so that it
// never stands in the way of reading the program itself (a lock on Windows
// blocks other readers of the range it covers).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

base::Result<UpdateLock> UpdateLock::acquire(const std::string& executable) {
  // Sharing read, write and delete leaves the running program free to be
  // moved aside by the install; the lock goes with the file, not its name.
  HANDLE h = ::CreateFileW(base::pathFromUtf8(executable).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return UpdateLock(-1);
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = kLockOffsetHigh;
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
      return base::fail(std::string(kAnotherUpdate));
    }
    return UpdateLock(-1);
  }
  return UpdateLock(reinterpret_cast<std::intptr_t>(h));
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
  // Closing the handle would release the lock too, but only once the system
  // gets round to it; a second run started right after must find it free.
  if (handle_ != -1) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    ::UnlockFileEx(asHandle(handle_), 0, 1, 0, &at);
    ::CloseHandle(asHandle(handle_));
  }
  handle_ = -1;
}

}  // namespace tarn::update
