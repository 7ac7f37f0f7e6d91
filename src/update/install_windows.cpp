// Installing on Windows. A running executable cannot be overwritten or
// deleted there, but it can be renamed: the running tarn.exe moves aside to
// tarn.exe.old, the new one takes its name, and the next start removes the
// old file. When a step fails the new executable stays as tarn.exe.new and
// the user is told so, never that the update was installed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/native.hpp"
#include "update/install.hpp"

namespace tarn::update {
namespace {

std::wstring wide(const std::string& utf8) { return base::pathFromUtf8(utf8).wstring(); }

std::string systemMessage(DWORD code) {
  std::string text = std::system_category().message(static_cast<int>(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

std::string lastErrorText() { return systemMessage(::GetLastError()); }

// Writes the bytes to a file that did not exist, flushed to disk.
base::Status writeNewFile(const std::string& path, std::string_view bytes) {
  const std::wstring name = wide(path);
  // A stale ".new" from an earlier attempt goes first; deleting a link
  // deletes the link, so the write never lands in another file.
  if (::DeleteFileW(name.c_str()) == 0 && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
      ::GetLastError() != ERROR_PATH_NOT_FOUND) {
    return base::fail("remove " + path + ": " + lastErrorText());
  }
  HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::fail("open " + path + ": " + lastErrorText());
  std::string failure;
  while (!bytes.empty() && failure.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 24));
    if (::WriteFile(h, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
      failure = "write " + path + ": " + lastErrorText();
    }
    bytes.remove_prefix(written);
  }
  if (failure.empty() && ::FlushFileBuffers(h) == 0) {
    failure = "sync " + path + ": " + lastErrorText();
  }
  ::CloseHandle(h);
  if (!failure.empty()) {
    ::DeleteFileW(name.c_str());
    return base::fail(std::move(failure));
  }
  return {};
}

}  // namespace

base::Result<std::string> executablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return base::fail("cannot find the running executable: " + lastErrorText());
    if (n < buf.size()) {
      const std::filesystem::path raw(std::wstring(buf.data(), n));
      std::error_code ec;
      const auto resolved = std::filesystem::canonical(raw, ec);
      return base::utf8FromPath(ec ? raw : resolved);
    }
    buf.resize(buf.size() * 2);
  }
}

base::Status installBinaryAt(const std::string& executable, std::string_view bytes,
                             unsigned int archiveMode, std::FILE* out) {
  // Windows keeps only a read-only bit; the mode is worked out all the same
  // so that every platform decides it in one place.
  (void)installMode(executable, archiveMode);
  const std::string newPath = newExecutablePath(executable);
  const std::string oldPath = oldExecutablePath(executable);
  if (auto written = writeNewFile(newPath, bytes); !written) return written;

  const auto staged = [&](const std::string& why) {
    return base::fail("the update is staged, not installed: " + why + ". The new version is " +
                      newPath + "; close tarn and replace " + executable + " with it.");
  };
  // MOVEFILE_REPLACE_EXISTING: an old file the last start could not remove
  // (another tarn was still running from it) is replaced.
  if (::MoveFileExW(wide(executable).c_str(), wide(oldPath).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    return staged("cannot move " + executable + " aside: " + lastErrorText());
  }
  if (::MoveFileExW(wide(newPath).c_str(), wide(executable).c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
    const std::string why =
        "cannot move " + newPath + " to " + executable + ": " + lastErrorText();
    if (::MoveFileExW(wide(oldPath).c_str(), wide(executable).c_str(), 0) == 0) {
      return base::fail("the update is staged, not installed: " + why + "; the old version is now " +
                        oldPath + ". Rename " + newPath + " to " + executable + ".");
    }
    return staged(why);
  }
  std::fprintf(out, "installed update to %s\n", executable.c_str());
  return {};
}

void removeReplacedExecutable() {
  auto exe = executablePath();
  if (!exe) return;
  // Fails while an earlier tarn still runs from it; a later start tries again.
  ::DeleteFileW(wide(oldExecutablePath(*exe)).c_str());
}

}  // namespace tarn::update
