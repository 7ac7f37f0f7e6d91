// The system calls behind the settings file on Windows.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "base/native.hpp"
#include "config/system.hpp"

namespace tarn::config::sys {
namespace {

// Paths are UTF-8; the wide calls take every name, whatever the code page.
std::wstring widen(const std::string& s) { return base::pathFromUtf8(s).wstring(); }

// MoveFileExW and LockFileEx report through GetLastError, while the callers build their messages
// from errno. A code not listed here becomes EIO.
int errnoOf(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

}  // namespace

int openForRead(const std::string& path) {
  // Without _O_BINARY the C runtime would turn CR LF into LF and take a Ctrl-Z as the end of the
  // file.
  return ::_wopen(widen(path).c_str(), _O_RDONLY | _O_BINARY);
}

int fileKind(int fd, FileKind& kind) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0) return errno;
  kind = (st.st_mode & _S_IFREG) != 0   ? FileKind::regular
         : (st.st_mode & _S_IFDIR) != 0 ? FileKind::directory
                                        : FileKind::other;
  return 0;
}

int createNew(const std::string& path) {
  return ::_wopen(widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}

// Windows keeps no owner and group bits; a file is read-write or read-only.
int permissions(const std::string& path, unsigned& mode) {
  struct _stat64 st {};
  // The lookup matters for its result: an error tells writeFilePrivate that there are no
  // permissions to carry over.
  if (::_wstat64(widen(path).c_str(), &st) != 0) return errno;
  mode = 0600;
  return 0;
}

// Reports success, since writeFilePrivate gives up on any other result.
int setPermissions(int, unsigned) { return 0; }

std::ptrdiff_t readSome(int fd, char* buf, std::size_t size) {
  return ::_read(fd, buf, static_cast<unsigned>(size));
}

std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size));
}

int syncFile(int fd) { return ::_commit(fd); }

int closeFile(int fd) { return ::_close(fd); }

int replaceFile(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever the target exists.
  if (::MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  errno = errnoOf(::GetLastError());
  return -1;
}

// MOVEFILE_WRITE_THROUGH has already flushed the rename.
int syncDir(const std::string&) { return 0; }

// A file opened through _wopen cannot be deleted while it is open. writeFilePrivate declares its
// Descriptor after its TempFile, so the file is closed before ~TempFile calls this.
int removeFile(const std::string& path) { return ::_wunlink(widen(path).c_str()); }

// A settings file that is a link is replaced as a file here.
int readLink(const std::string&, std::string&) { return EINVAL; }

int openLocked(const std::string& path) {
  const int fd = ::_wopen(widen(path).c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return -1;
  // The handle still belongs to the descriptor: _close closes both, and that also releases the
  // lock.
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at{};
  // The zeroed OVERLAPPED starts the range at byte 0 and the two MAXDWORD halves make it as long
  // as possible. A range may lie past the end, so an empty lock file will do. Without
  // LOCKFILE_FAIL_IMMEDIATELY the call waits for the holder.
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) {
    // Read before _close, which may change the last error.
    const int err = errnoOf(::GetLastError());
    ::_close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int statPath(const std::string& path, bool& isDir) {
  struct _stat64 st {};
  if (::_wstat64(widen(path).c_str(), &st) != 0) return errno;
  isDir = (st.st_mode & _S_IFDIR) != 0;
  return 0;
}

int makeDir(const std::string& path) { return ::_wmkdir(widen(path).c_str()); }

}  // namespace tarn::config::sys
