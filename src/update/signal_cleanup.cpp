/*
 * Ties the signal functions to object lifetimes, so holds and registrations end with their scope.
 */
#include "update/signal_cleanup.hpp"

#include <utility>

namespace tarn::update {

HeldSignals::HeldSignals() { holdEndingSignals(); }

HeldSignals::~HeldSignals() { releaseEndingSignals(); }

RemoveOnSignal::RemoveOnSignal(const std::string& path) : slot_(registerRemoval(path)) {}

// Slot -1 means nothing is registered; the moved-from object gets it, so one slot is not
// unregistered twice.
RemoveOnSignal::RemoveOnSignal(RemoveOnSignal&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

RemoveOnSignal& RemoveOnSignal::operator=(RemoveOnSignal&& other) noexcept {
  if (this != &other) {
    // Overwriting slot_ first would leave the old path registered.
    release();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

RemoveOnSignal::~RemoveOnSignal() { release(); }

void RemoveOnSignal::release() noexcept {
  if (slot_ >= 0) unregisterRemoval(slot_);
  slot_ = -1;
}

}  // namespace tarn::update
