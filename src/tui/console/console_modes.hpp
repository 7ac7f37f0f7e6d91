#pragma once
// The platform-independent part of the Windows console layer: the raw input
// and output modes, the code pages, the order they are changed and undone in,
// and the size of the visible window. Kept apart from console_windows.cpp so
// that it builds and is tested everywhere.

#include <cstdint>

#include "base/result.hpp"
#include "tui/console/console.hpp"

namespace tarn::tui::console {

// Console input mode bits (wincon.h).
inline constexpr std::uint32_t kEnableProcessedInput = 0x0001;
inline constexpr std::uint32_t kEnableLineInput = 0x0002;
inline constexpr std::uint32_t kEnableEchoInput = 0x0004;
inline constexpr std::uint32_t kEnableWindowInput = 0x0008;
inline constexpr std::uint32_t kEnableVirtualTerminalInput = 0x0200;
// Console output mode bit (wincon.h).
inline constexpr std::uint32_t kEnableVirtualTerminalProcessing = 0x0004;
// CP_UTF8.
inline constexpr std::uint32_t kUtf8CodePage = 65001;

// The input mode for the dashboard: processed, line and echo input cleared;
// window input and virtual-terminal input set (without the latter the arrow,
// Page, Home and End keys produce no bytes at all); every other bit kept.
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

enum class ConsoleStream { input, output };

// The console calls of the Windows layer (GetConsoleMode, SetConsoleMode,
// GetConsoleCP and the others), behind an interface so that the order of the
// changes and of their undoing is tested on every platform.
class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;
  virtual base::Result<std::uint32_t> mode(ConsoleStream stream) = 0;
  virtual base::Status setMode(ConsoleStream stream, std::uint32_t mode) = 0;
  // The stream's code page; 0 when there is no console to ask.
  virtual std::uint32_t codePage(ConsoleStream stream) = 0;
  virtual bool setCodePage(ConsoleStream stream, std::uint32_t page) = 0;
};

// The code pages switchToUtf8 replaced; 0 where it changed nothing.
struct SavedCodePages {
  std::uint32_t input = 0;
  std::uint32_t output = 0;
  friend bool operator==(const SavedCodePages&, const SavedCodePages&) = default;
};

// Sets both code pages to UTF-8 where they are something else, so that UTF-8
// text is shown and read as it is. Not being able to is no error: the text
// then shows in the console's own code page, as before.
SavedCodePages switchToUtf8(ConsoleCalls& calls);
// Puts back the code pages switchToUtf8 replaced.
void restoreCodePages(ConsoleCalls& calls, const SavedCodePages& saved);

// What enterRawConsole changed.
struct SavedConsole {
  std::uint32_t inputMode = 0;
  std::uint32_t outputMode = 0;
  SavedCodePages codePages;
};

// Raw input, virtual-terminal output and UTF-8 code pages. When a mode cannot
// be read or set, everything already changed is put back and the error
// returned.
base::Result<SavedConsole> enterRawConsole(ConsoleCalls& calls);
// Undoes enterRawConsole, in the reverse order.
void restoreConsole(ConsoleCalls& calls, const SavedConsole& saved);

}  // namespace tarn::tui::console
