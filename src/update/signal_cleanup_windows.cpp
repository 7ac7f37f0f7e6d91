#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/native.hpp"
#include "update/signal_cleanup.hpp"

namespace tarn::update {

namespace {

// The console's control handler runs on a thread of its own, so a lock is
// enough here. It is recursive: a hold (HeldSignals) takes it, and the
// registration inside the hold takes it again.
std::recursive_mutex& registryLock() {
  static std::recursive_mutex mu;
  return mu;
}

std::vector<std::wstring>& registry() {
  static std::vector<std::wstring> paths;
  return paths;
}

bool handlerInstalled = false;

BOOL WINAPI onConsoleControl(DWORD) {
  {
    const std::lock_guard lock(registryLock());
    // A file still open (shared for deletion) goes when its last handle
    // closes, which the process's end sees to.
    for (const auto& path : registry()) {
      if (!path.empty()) ::DeleteFileW(path.c_str());
    }
  }
  // Not handled: the next handler, in the end the system's, ends the process.
  return FALSE;
}

}  // namespace

void holdEndingSignals() { registryLock().lock(); }

void releaseEndingSignals() { registryLock().unlock(); }

int registerRemoval(const std::string& path) {
  const std::lock_guard lock(registryLock());
  if (!handlerInstalled) handlerInstalled = ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
  auto& paths = registry();
  const std::wstring wide = base::pathFromUtf8(path).wstring();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) {
      paths[i] = wide;
      return static_cast<int>(i);
    }
  }
  paths.push_back(wide);
  return static_cast<int>(paths.size() - 1);
}

void unregisterRemoval(int slot) noexcept {
  const std::lock_guard lock(registryLock());
  auto& paths = registry();
  if (slot >= 0 && static_cast<std::size_t>(slot) < paths.size()) paths[static_cast<std::size_t>(slot)].clear();
}

}  // namespace tarn::update
