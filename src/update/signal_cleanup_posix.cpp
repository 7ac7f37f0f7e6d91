#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "update/signal_cleanup.hpp"

namespace tarn::update {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kPathRoom = 4096;

// The registry is read by the signal handler, so it is made of what a
// handler may touch: fixed arrays and lock-free flags. A slot's path is
// written before its flag is set and the flag cleared before the slot is
// written again; both happen with the signals held.
struct Slot {
  std::atomic<bool> used{false};
  std::array<char, kPathRoom> path{};
};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<Slot, 8> slots;
bool handlersInstalled = false;
int holdDepth = 0;
sigset_t heldFrom;

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

extern "C" void onEndingSignal(int sig) {
  const int savedErrno = errno;
  for (const Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path.data());
  }
  // End the process as the signal would have: its default action, raised
  // again (it is held until this handler returns).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  errno = savedErrno;
}

void installHandlers() {
  handlersInstalled = true;
  for (const int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // Ignored (nohup, a background job) stays ignored; a handler someone
    // else set is left alone.
    if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction sa {};
    sa.sa_handler = onEndingSignal;
    sa.sa_mask = endingSignals();
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

void holdEndingSignals() {
  if (holdDepth++ > 0) return;
  const sigset_t set = endingSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &heldFrom);
}

void releaseEndingSignals() {
  if (--holdDepth > 0) return;
  ::pthread_sigmask(SIG_SETMASK, &heldFrom, nullptr);
}

int registerRemoval(const std::string& path) {
  if (path.size() >= kPathRoom) return -1;
  const HeldSignals hold;
  if (!handlersInstalled) installHandlers();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void unregisterRemoval(int slot) noexcept {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return;
  slots[static_cast<std::size_t>(slot)].used.store(false, std::memory_order_release);
}

}  // namespace tarn::update
