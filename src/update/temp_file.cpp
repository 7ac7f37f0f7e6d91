/*
 * Ties a temporary file's stream, its path and its removal on a signal to one owner. Moves hand
 * over all three and leave the source with nothing to clean up. Closing gives up only the stream,
 * so the file can still be read by path until release.
 */
#include "update/temp_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tarn::update {

base::Result<TempFile> TempFile::create(std::string_view prefix) {
  // A signal between creating the file and registering it would leave it.
  const HeldSignals hold;
  auto opened = openNewTempFile(tempDirectory(), prefix);
  if (!opened) return base::fail(std::move(opened.error()));
  TempFile file(std::move(opened->first), opened->second);
  file.removal_ = RemoveOnSignal(file.path_);
  return file;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      file_(std::exchange(other.file_, nullptr)),
      removal_(std::move(other.removal_)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::exchange(other.path_, {});
    file_ = std::exchange(other.file_, nullptr);
    removal_ = std::move(other.removal_);
  }
  return *this;
}

TempFile::~TempFile() { release(); }

void TempFile::release() noexcept {
  // Held to the end, so that no signal arrives between the removal and the unregistering, when the
  // handler would unlink a name that another file may have taken.
  const HeldSignals hold;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    path_.clear();
  }
  removal_.release();
}

base::Status TempFile::write(std::string_view data) {
  if (file_ == nullptr) return base::fail(fmt::format("write {}: file already closed", path_));
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
    return base::fail(fmt::format("write {}: {}", path_, std::strerror(errno)));
  }
  return {};
}

base::Status TempFile::close() {
  if (file_ == nullptr) return {};
  // Cleared before the close, since fclose gives up the stream even when it fails and release must
  // not close it again.
  std::FILE* f = std::exchange(file_, nullptr);
  if (std::fclose(f) != 0) return base::fail(fmt::format("close {}: {}", path_, std::strerror(errno)));
  return {};
}

}  // namespace tarn::update
