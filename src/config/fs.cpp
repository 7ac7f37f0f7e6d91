// File-system calls for the settings file: the logic shared by all systems,
// on top of the system calls in fs_posix.cpp / fs_windows.cpp.
#include "config/fs.hpp"

#include <cerrno>
#include <cstring>

#include "config/config_dir.hpp"
#include "config/system.hpp"

namespace tarn::config {
namespace {

base::Error pathError(const char* op, const std::string& path, int err) {
  return base::Error(std::string(op) + " " + path + ": " + errnoText(err));
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) sys::closeFile(fd);
  }
};

bool isSeparator(char c) { return c == '/' || c == pathSeparator(); }

}  // namespace

std::string errnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

ReadResult readFile(const std::string& path) {
  ReadResult res;
  Descriptor d{sys::openForRead(path)};
  if (d.fd < 0) {
    const int err = errno;
    res.notFound = err == ENOENT;
    res.status = base::fail(pathError("open", path, err));
    return res;
  }
  char buf[8192];
  for (;;) {
    const std::ptrdiff_t n = sys::readSome(d.fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      res.status = base::fail(pathError("read", path, errno));
      return res;
    }
    res.data.append(buf, static_cast<std::size_t>(n));
  }
  return res;
}

base::Status makeDirsPrivate(const std::string& dir) {
  bool isDir = false;
  if (sys::statPath(dir, isDir) == 0) {
    if (isDir) return {};
    return base::fail(pathError("mkdir", dir, ENOTDIR));
  }
  // Create the parents first, the way `mkdir -p` does.
  std::string trimmed = dir;
  while (trimmed.size() > 1 && isSeparator(trimmed.back())) trimmed.pop_back();
  const std::string parent = dirName(trimmed);
  if (parent != trimmed && parent != "." && parent != "/") {
    if (auto s = makeDirsPrivate(parent); !s) return s;
  }
  if (sys::makeDir(dir) != 0) {
    const int err = errno;
    // Another process may have created it meanwhile.
    if (err == EEXIST && sys::statPath(dir, isDir) == 0 && isDir) return {};
    return base::fail(pathError("mkdir", dir, err));
  }
  return {};
}

base::Status writeFilePrivate(const std::string& path, std::string_view data) {
  Descriptor d{sys::openForWrite(path)};
  if (d.fd < 0) return base::fail(pathError("open", path, errno));
  while (!data.empty()) {
    const std::ptrdiff_t n = sys::writeSome(d.fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(pathError("write", path, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  const int fd = d.fd;
  d.fd = -1;
  if (sys::closeFile(fd) != 0) return base::fail(pathError("close", path, errno));
  return {};
}

base::Result<bool> pathExists(const std::string& path) {
  bool isDir = false;
  const int err = sys::statPath(path, isDir);
  if (err == 0) return true;
  if (err == ENOENT) return false;
  return base::fail(pathError("stat", path, err));
}

}  // namespace tarn::config
