#pragma once
// The platform-independent arithmetic of the Windows console layer: the raw
// input and output modes and the size of the visible window. Kept apart from
// console_windows.cpp so that it builds and is tested everywhere.

#include <cstdint>

#include "tui/console/console.hpp"

namespace tarn::tui::console {

// Console input mode bits (wincon.h).
inline constexpr std::uint32_t kEnableProcessedInput = 0x0001;
inline constexpr std::uint32_t kEnableLineInput = 0x0002;
inline constexpr std::uint32_t kEnableEchoInput = 0x0004;
inline constexpr std::uint32_t kEnableWindowInput = 0x0008;
// Console output mode bit (wincon.h).
inline constexpr std::uint32_t kEnableVirtualTerminalProcessing = 0x0004;

// The input mode for the dashboard: processed, line and echo input cleared,
// window input set, every other bit (virtual-terminal input included) kept.
std::uint32_t rawInputMode(std::uint32_t old);
// The output mode for the dashboard: virtual-terminal processing added.
std::uint32_t rawOutputMode(std::uint32_t old);

// The console's SMALL_RECT: the visible part of the screen buffer, inclusive.
struct SmallRect {
  std::int16_t Left = 0;
  std::int16_t Top = 0;
  std::int16_t Right = 0;
  std::int16_t Bottom = 0;
};

// Width and height of the visible window, each computed in signed 16-bit
// arithmetic (Right - Left + 1, Bottom - Top + 1, wrapping as the console's
// own types do); kFallbackSize when the query failed or either is not positive.
TerminalSize sizeFromWindow(bool queried, SmallRect window);

}  // namespace tarn::tui::console
