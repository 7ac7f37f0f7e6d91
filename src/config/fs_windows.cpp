// File-system calls for the settings file on Windows.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "config/config_dir.hpp"
#include "config/fs.hpp"

namespace tarn::config {
namespace {

base::Error pathError(const char* op, const std::string& path, int err) {
  return base::Error(std::string(op) + " " + path + ": " + errnoText(err));
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::_close(fd);
  }
};

bool isDirectory(const std::string& path) {
  struct _stat64 st {};
  return ::_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}

}  // namespace

std::string errnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

ReadResult readFile(const std::string& path) {
  ReadResult res;
  Descriptor d{::_open(path.c_str(), _O_RDONLY | _O_BINARY)};
  if (d.fd < 0) {
    const int err = errno;
    res.notFound = err == ENOENT;
    res.status = base::fail(pathError("open", path, err));
    return res;
  }
  char buf[8192];
  for (;;) {
    const int n = ::_read(d.fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      res.status = base::fail(pathError("read", path, errno));
      return res;
    }
    res.data.append(buf, static_cast<std::size_t>(n));
  }
  return res;
}

base::Status makeDirsPrivate(const std::string& dir) {
  if (isDirectory(dir)) return {};
  std::string trimmed = dir;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) {
    trimmed.pop_back();
  }
  const std::string parent = dirName(trimmed);
  if (parent != trimmed && parent != ".") {
    if (auto s = makeDirsPrivate(parent); !s) return s;
  }
  if (::_mkdir(dir.c_str()) != 0) {
    const int err = errno;
    if (err == EEXIST && isDirectory(dir)) return {};
    return base::fail(pathError("mkdir", dir, err));
  }
  return {};
}

base::Status writeFilePrivate(const std::string& path, std::string_view data) {
  Descriptor d{
      ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE)};
  if (d.fd < 0) return base::fail(pathError("open", path, errno));
  while (!data.empty()) {
    const int n = ::_write(d.fd, data.data(), static_cast<unsigned>(data.size()));
    if (n < 0) return base::fail(pathError("write", path, errno));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  const int fd = d.fd;
  d.fd = -1;
  if (::_close(fd) != 0) return base::fail(pathError("close", path, errno));
  return {};
}

base::Result<bool> pathExists(const std::string& path) {
  struct _stat64 st {};
  if (::_stat64(path.c_str(), &st) == 0) return true;
  const int err = errno;
  if (err == ENOENT) return false;
  return base::fail(pathError("stat", path, err));
}

}  // namespace tarn::config
