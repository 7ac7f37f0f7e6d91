#include "tui/console/console_modes.hpp"

namespace tarn::tui::console {

std::uint32_t rawInputMode(std::uint32_t old) {
  return (old & ~(kEnableProcessedInput | kEnableLineInput | kEnableEchoInput)) |
         kEnableWindowInput;
}

std::uint32_t rawOutputMode(std::uint32_t old) { return old | kEnableVirtualTerminalProcessing; }

namespace {

// One extent of the window: far - near + 1, wrapped to a signed 16-bit value
// the way the console's own arithmetic wraps.
int extent16(std::int16_t nearEdge, std::int16_t farEdge) {
  const auto wide = static_cast<std::uint16_t>(static_cast<std::uint16_t>(farEdge) -
                                               static_cast<std::uint16_t>(nearEdge) + 1U);
  return static_cast<std::int16_t>(wide);
}

}  // namespace

TerminalSize sizeFromWindow(bool queried, SmallRect window) {
  if (!queried) return kFallbackSize;
  const int width = extent16(window.Left, window.Right);
  const int height = extent16(window.Top, window.Bottom);
  if (width <= 0 || height <= 0) return kFallbackSize;
  return {width, height};
}

}  // namespace tarn::tui::console
