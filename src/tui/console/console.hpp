#pragma once
// The console the dashboard draws on: raw input, the alternate screen, the
// visible size, interrupts and size changes. One implementation per platform
// (console_posix.cpp, console_windows.cpp); tests use an in-memory fake.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "base/result.hpp"

namespace tarn::tui::console {

// Visible size of the console in character cells.
struct TerminalSize {
  int width = 100;
  int height = 30;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What terminalSize reports when the console cannot be measured.
inline constexpr TerminalSize kFallbackSize{100, 30};

// Written on entry: alternate screen, cursor hidden, automatic wrap off.
inline constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";
// Written on restore: mouse reports off, wrap on, cursor shown, normal
// screen, attributes reset. The mouse is turned off whether or not it was on,
// so that no way out leaves the terminal reporting it.
inline constexpr std::string_view kRestoreSequence =
    "\x1b[?1006l\x1b[?1000l\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[0m";
// Asks for mouse reports: button presses and releases (1000) in the SGR
// encoding (1006).
inline constexpr std::string_view kMouseOnSequence = "\x1b[?1000h\x1b[?1006h";

// Undoes what an install operation set up; safe to call more than once.
using StopFn = std::function<void()>;

// Outcome of one blocking read of console input.
enum class ReadOutcome { data, endOfInput, failed };

class Console {
 public:
  virtual ~Console() = default;

  // Switches input to raw bytes and the screen to the alternate buffer, and
  // keeps the previous state for restore. On failure nothing is changed and
  // nothing is written.
  virtual base::Status enterRawMode() = 0;

  // Puts back the state saved by enterRawMode and writes kRestoreSequence;
  // does nothing when raw mode was never entered or is already restored.
  virtual void restore() = 0;

  // Watches for interrupts: an interrupt restores the console and ends the
  // process with status 130 (128 + the signal for the other terminating
  // signals). On platforms with job control a stop request restores the
  // console, stops the process and, once continued, re-enters raw mode and
  // calls `onResume` so that the caller can redraw. Returns the stop operation.
  virtual StopFn installSignalRestore(std::function<void()> onResume) = 0;

  // Calls `onResize` (from another thread) when the console changes size,
  // where the platform tells; returns the stop operation.
  virtual StopFn installResizeHandler(std::function<void()> onResize) = 0;

  // The visible size; kFallbackSize when it cannot be measured or is not positive.
  virtual TerminalSize terminalSize() = 0;

  // Writes the bytes in one piece; errors are ignored. Bytes written while the
  // console is suspended are dropped, so a frame never lands on the normal screen.
  virtual void write(std::string_view bytes) = 0;

  // Blocks until input arrives; `got` receives the number of bytes read.
  virtual ReadOutcome read(std::span<char> buffer, std::size_t& got) = 0;

  // Suspends the program as the job-control key does (restore, stop, and on
  // continuing re-enter raw mode and call the onResume of installSignalRestore).
  // Does nothing where the platform has no job control.
  virtual void suspend() = 0;
};

// The console of this process: standard input and standard output.
std::shared_ptr<Console> systemConsole();

// Whether the console draws a flag emoji as two boxed letters, having no flag
// glyphs (the Windows console and Windows Terminal); false elsewhere.
bool drawsFlagsAsLetters();

// For the life of the object the console shows and reads UTF-8 text as it is,
// the plain output of every command included: on Windows its input and output
// code pages are set to UTF-8, and the old ones put back when the object ends
// or an interrupt ends the process. Elsewhere terminals take bytes as they
// are and nothing changes. On Windows standard output and error also pass
// bytes as they are, without a carriage return before each line feed, so that
// redirected output is the same everywhere. One per process, in main.
class Utf8ConsoleScope {
 public:
  Utf8ConsoleScope();
  ~Utf8ConsoleScope();
  Utf8ConsoleScope(const Utf8ConsoleScope&) = delete;
  Utf8ConsoleScope& operator=(const Utf8ConsoleScope&) = delete;
};

}  // namespace tarn::tui::console
