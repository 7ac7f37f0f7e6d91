// File-system calls for the settings file: the logic shared by all systems,
// on top of the system calls in fs_posix.cpp / fs_windows.cpp.
#include "config/fs.hpp"

#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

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

bool isAbsolute(std::string_view p) {
  if (p.empty()) return false;
  if (isSeparator(p[0])) return true;
  return pathSeparator() == '\\' && p.size() >= 3 && p[1] == ':' && isSeparator(p[2]);
}

// Removes the temporary file on every way out but success.
struct TempFile {
  std::string path;
  bool keep = false;
  ~TempFile() {
    if (!keep && !path.empty()) sys::removeFile(path);
  }
};

// Creates a new file beside `target` under a name no one else uses.
int createTempBeside(const std::string& target, std::string& name) {
  std::random_device seed;
  std::mt19937 gen(seed());
  const std::string dir = dirName(target);
  std::string base = target.substr(dir.size());
  while (!base.empty() && isSeparator(base.front())) base.erase(0, 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = joinPath(dir, fmt::format(".{}.tmp-{:08x}", base, gen()));
    const int fd = sys::createNew(name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// "1 MiB" for a whole number of mebibytes, else a count of bytes.
std::string sizeText(std::size_t n) {
  if (n >= (1U << 20) && n % (1U << 20) == 0) return fmt::format("{} MiB", n >> 20);
  return fmt::format("{} bytes", n);
}

}  // namespace

std::string errnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

ReadResult readFile(const std::string& path, std::size_t limit) {
  ReadResult res;
  Descriptor d{sys::openForRead(path)};
  if (d.fd < 0) {
    const int err = errno;
    res.notFound = err == ENOENT;
    res.status = base::fail(pathError("open", path, err));
    return res;
  }
  sys::FileKind kind = sys::FileKind::regular;
  if (const int err = sys::fileKind(d.fd, kind); err != 0) {
    res.status = base::fail(pathError("stat", path, err));
    return res;
  }
  if (kind == sys::FileKind::directory) {
    res.status = base::fail(pathError("read", path, EISDIR));
    return res;
  }
  // A FIFO could block for ever and a device could stream without end.
  if (kind != sys::FileKind::regular) {
    res.status = base::fail("read " + path + ": not a regular file");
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
    if (res.data.size() + static_cast<std::size_t>(n) > limit) {
      res.data.clear();
      res.status = base::fail(fmt::format("read {}: file larger than {}", path, sizeText(limit)));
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

base::Result<std::string> resolveLinks(const std::string& path) {
  std::string at = path;
  // As many links as the kernel follows before it gives up with ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    std::string target;
    const int err = sys::readLink(at, target);
    if (err == EINVAL || err == ENOENT) return at;  // not a link, or nothing there yet
    if (err != 0) return base::fail(pathError("readlink", at, err));
    at = isAbsolute(target) ? cleanPath(target) : joinPath(dirName(at), target);
  }
  return base::fail(pathError("readlink", path, ELOOP));
}

base::Status writeFilePrivate(const std::string& path, std::string_view data, bool secret) {
  // Dotfile managers keep the settings as a link to a file elsewhere: the
  // file is replaced, and the link stays as it is.
  TARN_ASSIGN_OR_RETURN(target, resolveLinks(path));
  unsigned mode = 0600;
  const bool existed = sys::permissions(*target, mode) == 0;
  // A file made world-readable by hand (or by an editor) must not stay so
  // once a key is written into it.
  if (secret) mode &= ~0077U;

  TempFile temp;
  Descriptor d{createTempBeside(*target, temp.path)};
  if (d.fd < 0) {
    const int err = errno;
    temp.path.clear();  // nothing was created
    return base::fail(pathError("open", path, err));
  }
  if (existed && sys::setPermissions(d.fd, mode) != 0) {
    return base::fail(pathError("chmod", path, errno));
  }
  while (!data.empty()) {
    const std::ptrdiff_t n = sys::writeSome(d.fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(pathError("write", path, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  if (sys::syncFile(d.fd) != 0) return base::fail(pathError("sync", path, errno));
  const int fd = d.fd;
  d.fd = -1;
  if (sys::closeFile(fd) != 0) return base::fail(pathError("close", path, errno));
  if (sys::replaceFile(temp.path, *target) != 0) {
    return base::fail(pathError("rename", path, errno));
  }
  temp.keep = true;
  // Without this the rename itself may be lost in a crash, leaving the old
  // file; it cannot leave a broken one, so a failure here is no error.
  sys::syncDir(dirName(*target));
  return {};
}

FileLock::~FileLock() {
  if (fd_ >= 0) sys::closeFile(fd_);
}

base::Result<FileLock> FileLock::acquire(const std::string& path) {
  const std::string lockPath = path + ".lock";
  const int fd = sys::openLocked(lockPath);
  if (fd < 0) return base::fail(pathError("lock", lockPath, errno));
  return FileLock(fd);
}

base::Result<bool> pathExists(const std::string& path) {
  bool isDir = false;
  const int err = sys::statPath(path, isDir);
  if (err == 0) return true;
  if (err == ENOENT) return false;
  return base::fail(pathError("stat", path, err));
}

}  // namespace tarn::config
