// Installing on Windows. A running executable cannot be overwritten or
// deleted there, but it can be renamed: the running tarn.exe moves aside to
// tarn.exe.old, the new one takes its name, and the next start removes the
// old file. When a step fails the new executable stays beside it (as
// tarn.new-<random>.exe) and the user is told so, never that the update was
// installed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/native.hpp"
#include "update/install.hpp"
#include "update/signal_cleanup.hpp"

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

// The new program beside the old one, removed should the console's end end
// the process while it is only a file in the way.
struct NewFile {
  std::string path;
  RemoveOnSignal removal;
};

// Writes the bytes to a new file beside `executable`, named after it with
// ".new-" and a random part ("tarn.new-1234567.exe": still an .exe, so that
// it can be run where it stands), flushed to disk.
base::Result<NewFile> writeNewFile(const std::string& executable, std::string_view bytes) {
  const HeldSignals hold;
  const std::filesystem::path exe = base::pathFromUtf8(executable);
  std::random_device seed;
  std::mt19937_64 random(seed());
  HANDLE h = INVALID_HANDLE_VALUE;
  std::string path;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    std::filesystem::path candidate = exe;
    candidate.replace_filename(exe.stem().wstring() + L".new-" +
                               std::to_wstring(random() % 10000000000ULL) + exe.extension().wstring());
    path = base::utf8FromPath(candidate);
    // CREATE_NEW fails when the name is taken (a link among them), so the
    // file is ours alone and no write lands in another file.
    h = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
      return base::fail("open " + path + ": " + lastErrorText());
    }
  }
  if (h == INVALID_HANDLE_VALUE) return base::fail("open " + path + ": no free file name");
  NewFile created{path, RemoveOnSignal(path)};
  const std::wstring name = wide(path);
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
  return created;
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
                             unsigned int archiveMode, std::FILE* out, const ProgramCheck& check) {
  // Windows keeps only a read-only bit; the mode is worked out all the same
  // so that every platform decides it in one place.
  (void)installMode(executable, archiveMode);
  const std::string oldPath = oldExecutablePath(executable);
  auto written = writeNewFile(executable, bytes);
  if (!written) return base::fail(std::move(written.error()));
  const std::string& newPath = written->path;
  // A new program that does not run here is no staged update: it goes.
  if (auto passed = check(newPath); !passed) {
    const HeldSignals hold;
    ::DeleteFileW(wide(newPath).c_str());
    written->removal.release();
    return passed;
  }
  // From here on the new file is kept, installed or staged.
  written->removal.release();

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
