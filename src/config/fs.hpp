#pragma once
// File-system calls for the settings file, with Go-style error texts such as
// "open /path: permission denied".

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::config {

// The largest settings file read: far more than any real one, and small
// enough that a wrong path (/dev/zero, a huge log) cannot exhaust memory.
inline constexpr std::size_t kMaxSettingsFile = 1 << 20;

// The contents of a whole file. `notFound` is set, with an error, when the
// file or a directory on its path does not exist.
struct ReadResult {
  std::string data;
  bool notFound = false;
  base::Status status;
};
// Reads the regular file `path` of at most `limit` bytes; anything else (a
// FIFO, a device, a larger file) is an error, found without waiting.
ReadResult readFile(const std::string& path, std::size_t limit = kMaxSettingsFile);

// Creates `dir` and any missing parents with owner-only permissions.
base::Status makeDirsPrivate(const std::string& dir);

// Replaces the file at `path` with one holding `data`: written to a
// temporary file beside it, flushed to the disk and renamed over it, so that
// a reader sees the old file or the new one, and a failed write (a full
// disk) leaves the old one. A new file may be read and written by its owner
// only; an existing one keeps its permissions, less those of the group and
// of others when `secret` says that `data` holds a credential. When `path`
// is a symbolic link, the file it points to is replaced and the link stays.
base::Status writeFilePrivate(const std::string& path, std::string_view data,
                              bool secret = false);

// The file a chain of symbolic links starting at `path` ends at (`path`
// itself when it is no link); the last one need not exist.
base::Result<std::string> resolveLinks(const std::string& path);

// An exclusive advisory lock on a lock file, held until the object goes.
class FileLock {
 public:
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Waits for the lock on `path` + ".lock", creating that file if needed.
  static base::Result<FileLock> acquire(const std::string& path);

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

// Whether `path` exists; an error when looking it up failed for another reason.
base::Result<bool> pathExists(const std::string& path);

// The text of an errno value in lower case, as Go's syscall errors read.
std::string errnoText(int err);

}  // namespace tarn::config
