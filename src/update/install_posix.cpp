#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "update/install.hpp"
#include "update/signal_cleanup.hpp"

namespace tarn::update {

namespace {

std::string errnoText(int err) { return std::strerror(err); }

// The path as the system names it, before links are resolved.
base::Result<std::string> rawExecutablePath() {
#if defined(__APPLE__)
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buf(size + 1U, '\0');
  if (_NSGetExecutablePath(buf.data(), &size) != 0) {
    return base::fail("cannot find the running executable");
  }
  return std::string(buf.data());
#else
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return base::fail(fmt::format("readlink /proc/self/exe: {}", errnoText(errno)));
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
#endif
}

// The new executable while it is written beside the old one: removed on
// every way out unless the install got as far as renaming it.
class StagedFile {
 public:
  // Creates "<executable>.new-XXXXXX" with a name nobody holds (mkostemp
  // creates it exclusively and never through a link), mode 0600 until the
  // install sets the final bits.
  // A signal that ends the process removes it too.
  static base::Result<StagedFile> create(const std::string& executable) {
    const HeldSignals hold;
    std::string pattern = executable + ".new-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return base::fail(fmt::format("open {}: {}", pattern, errnoText(errno)));
    StagedFile staged(std::move(pattern), fd);
    staged.removal_ = RemoveOnSignal(staged.path_);
    return staged;
  }
  StagedFile(StagedFile&& other) noexcept
      : path_(std::exchange(other.path_, {})),
        fd_(std::exchange(other.fd_, -1)),
        removal_(std::move(other.removal_)) {}
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    const HeldSignals hold;
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
    removal_.release();
  }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // Closes the file and reports the result of close.
  int closeFd() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }
  // The file now has the program's name: it stays, and a signal leaves it.
  void keep() {
    path_.clear();
    removal_.release();
  }

 private:
  StagedFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
  RemoveOnSignal removal_;
};

base::Status writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(fmt::format("write {}: {}", path, errnoText(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Makes the rename itself durable; a failure here changes nothing for the
// running program, so it is not reported.
void syncDirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

base::Result<std::string> executablePath() {
  auto raw = rawExecutablePath();
  if (!raw) return raw;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(raw->c_str(), nullptr), &std::free);
  if (!resolved) return raw;
  return std::string(resolved.get());
}

base::Status installBinaryAt(const std::string& executable, std::string_view bytes,
                             unsigned int archiveMode, std::FILE* out, const ProgramCheck& check) {
  const unsigned int mode = installMode(executable, archiveMode);
  auto created = StagedFile::create(executable);
  if (!created) return base::fail(std::move(created.error()));
  StagedFile& staged = *created;
  const std::string& newPath = staged.path();
  // Root would otherwise hand a program that belongs to someone else over
  // to root. Changing the owner comes before the mode, which it may clear.
  struct stat old {};
  if (::geteuid() == 0 && ::stat(executable.c_str(), &old) == 0 &&
      ::fchown(staged.fd(), old.st_uid, old.st_gid) != 0) {
    return base::fail(fmt::format("chown {}: {}", newPath, errnoText(errno)));
  }
  if (::fchmod(staged.fd(), static_cast<mode_t>(mode)) != 0) {
    return base::fail(fmt::format("chmod {}: {}", newPath, errnoText(errno)));
  }
  if (auto written = writeAll(staged.fd(), bytes, newPath); !written) return written;
  if (::fsync(staged.fd()) != 0) return base::fail(fmt::format("sync {}: {}", newPath, errnoText(errno)));
  if (staged.closeFd() != 0) return base::fail(fmt::format("close {}: {}", newPath, errnoText(errno)));
  // The new program runs where it will stay, with the bits it will keep.
  if (auto passed = check(newPath); !passed) return passed;

  // rename() swaps the directory entry in one step; the running process
  // keeps its own copy of the old file until it ends.
  if (::rename(newPath.c_str(), executable.c_str()) != 0) {
    return base::fail(fmt::format("rename {} {}: {}", newPath, executable, errnoText(errno)));
  }
  staged.keep();
  syncDirectoryOf(executable);
  fmt::print(out, "installed update to {}\n", executable);
  return {};
}

// rename() replaced the executable in place: nothing was moved aside.
void removeReplacedExecutable() {}

}  // namespace tarn::update
