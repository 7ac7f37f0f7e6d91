// File-system calls for the settings file on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/config_dir.hpp"
#include "config/fs.hpp"

namespace tarn::config {
namespace {

base::Error pathError(const char* op, const std::string& path, int err) {
  return base::Error(std::string(op) + " " + path + ": " + errnoText(err));
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string errnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

ReadResult readFile(const std::string& path) {
  ReadResult res;
  Descriptor d{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (d.fd < 0) {
    const int err = errno;
    res.notFound = err == ENOENT;
    res.status = base::fail(pathError("open", path, err));
    return res;
  }
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(d.fd, buf, sizeof buf);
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
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return base::fail(pathError("mkdir", dir, ENOTDIR));
  }
  // Create the parents first, the way `mkdir -p` does.
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string parent = dirName(trimmed);
  if (parent != trimmed && parent != "." && parent != "/") {
    if (auto s = makeDirsPrivate(parent); !s) return s;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    const int err = errno;
    // Another process may have created it meanwhile.
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return base::fail(pathError("mkdir", dir, err));
  }
  return {};
}

base::Status writeFilePrivate(const std::string& path, std::string_view data) {
  Descriptor d{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (d.fd < 0) return base::fail(pathError("open", path, errno));
  while (!data.empty()) {
    const ssize_t n = ::write(d.fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(pathError("write", path, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  const int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0) return base::fail(pathError("close", path, errno));
  return {};
}

base::Result<bool> pathExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  const int err = errno;
  if (err == ENOENT) return false;
  return base::fail(pathError("stat", path, err));
}

}  // namespace tarn::config
