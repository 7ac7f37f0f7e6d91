#pragma once
// Files that must not outlive the process even when a signal ends it: the
// downloaded archive (up to 256 MiB in the temporary folder) and the new
// program written beside the old one. SIGINT, SIGTERM and SIGHUP (on
// Windows Ctrl-C, Ctrl-Break, a closed console, log-off and shut-down)
// remove every registered file and then end the process as they would have
// (a signal that was ignored when the process started stays ignored).

#include <string>

namespace tarn::update {

// Keeps those signals waiting while it lives, so that a file can be created
// and registered, or removed and let go, with no moment between the two.
// Nests; one thread.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

// One registered file; let go (unregistered) when the object goes.
class RemoveOnSignal {
 public:
  RemoveOnSignal() = default;
  // Registers `path`. A path past the room kept for the signal handler
  // (on POSIX systems 4 KiB, eight files) is not registered; its owner still
  // removes it on every other way out.
  explicit RemoveOnSignal(const std::string& path);
  RemoveOnSignal(RemoveOnSignal&& other) noexcept;
  RemoveOnSignal& operator=(RemoveOnSignal&& other) noexcept;
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  ~RemoveOnSignal();

  // Unregisters the file now; the file itself is left as it is.
  void release() noexcept;

 private:
  int slot_ = -1;
};

// The platform halves. registerRemoval returns the slot, or -1 when the
// path was not registered.
int registerRemoval(const std::string& path);
void unregisterRemoval(int slot) noexcept;
void holdEndingSignals();
void releaseEndingSignals();

}  // namespace tarn::update
