// The Windows console: console modes and code pages through kernel32.dll,
// virtual-terminal input and output, Ctrl-C and Ctrl-Break through the
// console control handler.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tui/console/console.hpp"
#include "tui/console/console_modes.hpp"

namespace tarn::tui::console {
namespace {

struct Coord {
  std::int16_t X = 0;
  std::int16_t Y = 0;
};

// Laid out as the platform's CONSOLE_SCREEN_BUFFER_INFO.
struct ConsoleScreenBufferInfo {
  Coord Size;
  Coord CursorPosition;
  std::uint16_t Attributes = 0;
  SmallRect Window;
  Coord MaximumWindowSize;
};

using GetConsoleModeFn = BOOL(WINAPI*)(HANDLE, DWORD*);
using SetConsoleModeFn = BOOL(WINAPI*)(HANDLE, DWORD);
using GetConsoleScreenBufferInfoFn = BOOL(WINAPI*)(HANDLE, ConsoleScreenBufferInfo*);

// The three console functions, located by name on first use.
struct Kernel32 {
  GetConsoleModeFn getConsoleMode = nullptr;
  SetConsoleModeFn setConsoleMode = nullptr;
  GetConsoleScreenBufferInfoFn getConsoleScreenBufferInfo = nullptr;
};

template <class Fn>
Fn lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Going through a generic function pointer keeps the conversion well-formed.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

const Kernel32& kernel32() {
  static const Kernel32 k = [] {
    Kernel32 out;
    HMODULE module = ::LoadLibraryW(L"kernel32.dll");
    out.getConsoleMode = lookup<GetConsoleModeFn>(module, "GetConsoleMode");
    out.setConsoleMode = lookup<SetConsoleModeFn>(module, "SetConsoleMode");
    out.getConsoleScreenBufferInfo =
        lookup<GetConsoleScreenBufferInfoFn>(module, "GetConsoleScreenBufferInfo");
    return out;
  }();
  return k;
}

// The message of the thread's last system error, or "invalid argument" when
// there is none.
base::Error lastError() {
  const DWORD code = ::GetLastError();
  if (code == 0) return base::Error("invalid argument");
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message =
      n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return base::Error(std::move(message));
}

base::Result<std::uint32_t> getConsoleMode(HANDLE handle) {
  DWORD mode = 0;
  auto fn = kernel32().getConsoleMode;
  if (fn == nullptr || fn(handle, &mode) == 0) return std::unexpected(lastError());
  return static_cast<std::uint32_t>(mode);
}

base::Status setConsoleMode(HANDLE handle, std::uint32_t mode) {
  auto fn = kernel32().setConsoleMode;
  if (fn == nullptr || fn(handle, static_cast<DWORD>(mode)) == 0)
    return std::unexpected(lastError());
  return {};
}

void writeHandle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    if (::WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

HANDLE streamHandle(ConsoleStream stream) {
  return ::GetStdHandle(stream == ConsoleStream::input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}

class Kernel32Calls : public ConsoleCalls {
 public:
  base::Result<std::uint32_t> mode(ConsoleStream stream) override {
    return getConsoleMode(streamHandle(stream));
  }
  base::Status setMode(ConsoleStream stream, std::uint32_t mode) override {
    return setConsoleMode(streamHandle(stream), mode);
  }
  std::uint32_t codePage(ConsoleStream stream) override {
    return stream == ConsoleStream::input ? ::GetConsoleCP() : ::GetConsoleOutputCP();
  }
  bool setCodePage(ConsoleStream stream, std::uint32_t page) override {
    return (stream == ConsoleStream::input ? ::SetConsoleCP(page) : ::SetConsoleOutputCP(page)) != 0;
  }
};

// The code pages Utf8ConsoleScope replaced. The console belongs to the shell
// that started tarn as well, so they go back on every way out: the end of the
// scope, an interrupt of a plain command, an interrupt of the dashboard.
std::mutex gPagesMu;
std::optional<SavedCodePages> gProcessPages;

void restoreProcessCodePages() {
  std::lock_guard lock(gPagesMu);
  if (!gProcessPages) return;
  Kernel32Calls calls;
  restoreCodePages(calls, *gProcessPages);
  gProcessPages.reset();
}

// Runs before the system's own handler ends the process.
BOOL WINAPI onPlainInterrupt(DWORD) {
  restoreProcessCodePages();
  return FALSE;
}

// Interrupt notifications: the control handler runs on a thread of the
// system's own and only posts here; the watcher thread waits on it.
struct InterruptQueue {
  std::mutex mu;
  std::condition_variable cv;
  int pending = 0;  // capacity 2, further events dropped
  bool done = false;
};

std::mutex gInterruptMu;
std::shared_ptr<InterruptQueue> gInterrupts;

BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::shared_ptr<InterruptQueue> q;
  {
    std::lock_guard lock(gInterruptMu);
    q = gInterrupts;
  }
  if (!q) return FALSE;
  {
    std::lock_guard lock(q->mu);
    if (q->pending < 2) ++q->pending;
  }
  q->cv.notify_all();
  return TRUE;
}

class WindowsConsole : public Console, public std::enable_shared_from_this<WindowsConsole> {
 public:
  base::Status enterRawMode() override {
    std::lock_guard lock(mu_);
    if (entered_) return {};
    Kernel32Calls calls;
    auto saved = enterRawConsole(calls);
    if (!saved) return std::unexpected(saved.error());
    saved_ = *saved;
    entered_ = true;
    writeHandle(streamHandle(ConsoleStream::output), kEnterSequence);
    return {};
  }

  void restore() override {
    std::lock_guard lock(mu_);
    if (!entered_) return;
    Kernel32Calls calls;
    restoreConsole(calls, saved_);
    writeHandle(streamHandle(ConsoleStream::output), kRestoreSequence);
    entered_ = false;
  }

  StopFn installSignalRestore(std::function<void()>) override {
    auto q = std::make_shared<InterruptQueue>();
    {
      std::lock_guard lock(gInterruptMu);
      gInterrupts = q;
    }
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    auto self = shared_from_this();
    std::thread watcher([self, q] {
      std::unique_lock lock(q->mu);
      q->cv.wait(lock, [&] { return q->done || q->pending > 0; });
      if (q->done) return;
      lock.unlock();
      self->restore();
      restoreProcessCodePages();
      ::SetConsoleCtrlHandler(nullptr, FALSE);
      ::ExitProcess(130);
    });
    watcher.detach();
    return [q] {
      {
        std::lock_guard lock(q->mu);
        if (q->done) return;
        q->done = true;
      }
      q->cv.notify_all();
      ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
      std::lock_guard lock(gInterruptMu);
      if (gInterrupts == q) gInterrupts.reset();
    };
  }

  // Nothing tells a Windows console program about size changes; every frame
  // measures the console again instead.
  StopFn installResizeHandler(std::function<void()>) override {
    return [] {};
  }

  TerminalSize terminalSize() override {
    ConsoleScreenBufferInfo info{};
    auto fn = kernel32().getConsoleScreenBufferInfo;
    const bool ok = fn != nullptr && fn(::GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
    return sizeFromWindow(ok, info.Window);
  }

  void write(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    writeHandle(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  }

  ReadOutcome read(std::span<char> buffer, std::size_t& got) override {
    got = 0;
    DWORD n = 0;
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer.data(),
                   static_cast<DWORD>(buffer.size()), &n, nullptr) == 0) {
      return ReadOutcome::failed;
    }
    if (n == 0) return ReadOutcome::endOfInput;
    got = n;
    return ReadOutcome::data;
  }

  // A Windows console has no job control.
  void suspend() override {}

 private:
  std::mutex mu_;
  bool entered_ = false;
  SavedConsole saved_;
};

}  // namespace

// No Windows console font has flag glyphs.
bool drawsFlagsAsLetters() { return true; }

Utf8ConsoleScope::Utf8ConsoleScope() {
  // The C runtime would add a carriage return before every line feed; the
  // console needs none, and redirected output stays what it is elsewhere.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  {
    std::lock_guard lock(gPagesMu);
    if (gProcessPages) return;
    Kernel32Calls calls;
    gProcessPages = switchToUtf8(calls);
  }
  ::SetConsoleCtrlHandler(onPlainInterrupt, TRUE);
  // std::exit (a flag error) passes by the destructor.
  std::atexit(restoreProcessCodePages);
}

Utf8ConsoleScope::~Utf8ConsoleScope() {
  ::SetConsoleCtrlHandler(onPlainInterrupt, FALSE);
  restoreProcessCodePages();
}

std::shared_ptr<Console> systemConsole() { return std::make_shared<WindowsConsole>(); }

}  // namespace tarn::tui::console
