#pragma once
// The POSIX console: termios raw mode, TIOCGWINSZ and signal handling on a
// pair of file descriptors (standard input and output for the real program,
// a pseudo-terminal in tests).

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "tui/console/console.hpp"

namespace tarn::tui::console {

// `old` switched to raw input the way cfmakeraw does for input and local
// modes (no line editing, echo, signals from keys, flow control or CR/NL
// translation; 8-bit characters; reads return each byte as it comes), while
// output processing is left as it was.
termios rawTermios(const termios& old);

// The size reported by TIOCGWINSZ on `fd`; kFallbackSize when it fails or is zero.
TerminalSize terminalSizeOf(int fd);

class SignalWatch;

class PosixConsole : public Console, public std::enable_shared_from_this<PosixConsole> {
 public:
  PosixConsole(int inputFd, int outputFd);
  ~PosixConsole() override;

  base::Status enterRawMode() override;
  void restore() override;
  StopFn installSignalRestore(std::function<void()> onResume) override;
  StopFn installResizeHandler(std::function<void()> onResize) override;
  TerminalSize terminalSize() override;
  void write(std::string_view bytes) override;
  ReadOutcome read(std::span<char> buffer, std::size_t& got) override;
  void suspend() override;

  // What the signal watcher does on each signal; public for the watcher only.
  void onSignal(int signal);

 private:
  // Restores the saved modes and screen but stays ready to re-enter.
  void leaveLocked();
  // Re-applies raw mode after a stop, when the run has not ended.
  void resume();
  // Restore, stop the process with the job-control signal, re-enter on continue.
  void stopAndResume();
  void writeAll(std::string_view bytes);

  const int in_;
  const int out_;
  std::timed_mutex mu_;  // guards the fields below and every write to out_
  termios saved_{};
  bool entered_ = false;               // between enterRawMode and restore
  bool active_ = false;                // raw mode and the alternate screen are in place
  std::atomic<bool> watching_{false};  // installSignalRestore is in force
  std::function<void()> onResume_;
};

}  // namespace tarn::tui::console
