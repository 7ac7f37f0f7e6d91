#pragma once
// A temporary file that the owner removes by letting it go: the downloaded
// archive never outlives the update run, whichever way the run ends, a
// signal that ends the process among them (see signal_cleanup.hpp).

#include <cstdio>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "update/signal_cleanup.hpp"

namespace tarn::update {

class TempFile {
 public:
  // Creates a new, empty file in the system's temporary directory whose name
  // is `prefix` followed by a random part, open for writing.
  static base::Result<TempFile> create(std::string_view prefix);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Closes and removes the file.
  ~TempFile();

  // The file's path.
  const std::string& path() const { return path_; }

  // Appends `data`; fails with "write <path>: <reason>".
  base::Status write(std::string_view data);
  // Flushes and closes the file; it stays on disk until the owner lets go.
  base::Status close();

 private:
  TempFile(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  void release() noexcept;

  std::string path_;
  std::FILE* file_ = nullptr;
  RemoveOnSignal removal_;
};

// The system's temporary directory ($TMPDIR or /tmp on POSIX, GetTempPath on
// Windows).
std::string tempDirectory();

// Creates and opens a new file named `prefix` plus a random part in `dir`;
// the platform half of TempFile::create. Returns the path and the open file.
base::Result<std::pair<std::string, std::FILE*>> openNewTempFile(const std::string& dir,
                                                                 std::string_view prefix);

}  // namespace tarn::update
