#include "tui/console/console_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarn::tui::console {

termios rawTermios(const termios& old) {
  termios t = old;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

TerminalSize terminalSizeOf(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return kFallbackSize;
  return {ws.ws_col, ws.ws_row};
}

// Forwards signals to a watcher thread through a self-pipe: the handler only
// writes the signal number, which is async-signal-safe; the watcher does the
// real work. One watch per signal at a time.
class SignalWatch {
 public:
  SignalWatch(std::vector<int> signals, std::function<void(int)> action);
  ~SignalWatch() { stop(); }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Puts the previous handlers back and ends the watcher; idempotent.
  void stop();
  // Sets the handler of one watched signal back to the platform default,
  // ignores it, or forwards it again.
  static void setDefault(int signal);
  static void ignore(int signal);
  static void forward(int signal);

 private:
  void watch();

  std::vector<int> signals_;
  std::function<void(int)> action_;
  std::vector<struct sigaction> previous_;
  int readFd_ = -1;
  int writeFd_ = -1;
  std::thread thread_;
  bool stopped_ = false;
};

namespace {

// The write end of the self-pipe for each signal number plus one, 0 when
// unwatched. Read by signal handlers, so it must be lock-free atomics.
std::array<std::atomic<int>, NSIG> gSignalPipe{};

extern "C" void forwardSignal(int signal) {
  const int savedErrno = errno;
  if (signal > 0 && signal < NSIG) {
    const int fd = gSignalPipe[static_cast<std::size_t>(signal)].load() - 1;
    if (fd >= 0) {
      const auto byte = static_cast<unsigned char>(signal);
      [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
    }
  }
  errno = savedErrno;
}

// What a fatal signal needs to give the terminal back: the input to reset and
// its saved modes, set while a console has the terminal in raw mode. The
// handler reads them without locks, so they are plain values published
// through the atomic input descriptor.
termios gFatalSaved{};
std::atomic<int> gFatalIn{-1};
std::atomic<int> gFatalOut{-1};
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Restores the terminal, then lets the signal kill the process as it would
// have: SA_RESETHAND has put the default action back, and the signal raised
// here is delivered once the handler returns (a fault would also simply
// happen again). std::terminate ends in abort, so it comes here too.
extern "C" void restoreOnFatalSignal(int signal) {
  const int in = gFatalIn.exchange(-1);
  if (in >= 0) {
    ::tcsetattr(in, TCSANOW, &gFatalSaved);
    const int out = gFatalOut.load();
    [[maybe_unused]] const auto n = ::write(out, kRestoreSequence.data(), kRestoreSequence.size());
  }
  ::raise(signal);
}

// Installs the fatal-signal handlers once, with a stack of their own for the
// installing thread so that a stack overflow can still restore the terminal.
void installFatalRestore() {
  static const bool installed = [] {
    static std::array<char, 64 * 1024> altStack;
    stack_t ss{};
    ss.ss_sp = altStack.data();
    ss.ss_size = altStack.size();
    ::sigaltstack(&ss, nullptr);
    for (const int signal : kFatalSignals) {
      struct sigaction sa {};
      sa.sa_handler = restoreOnFatalSignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
      ::sigaction(signal, &sa, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// Hands the terminal to the fatal-signal handlers, or takes it back (in < 0).
void setFatalRestore(int in, int out, const termios& saved) {
  gFatalIn.store(-1);
  if (in < 0) return;
  gFatalSaved = saved;
  gFatalOut.store(out);
  gFatalIn.store(in);
}

}  // namespace

SignalWatch::SignalWatch(std::vector<int> signals, std::function<void(int)> action)
    : signals_(std::move(signals)), action_(std::move(action)) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  readFd_ = fds[0];
  writeFd_ = fds[1];
  ::fcntl(readFd_, F_SETFD, FD_CLOEXEC);
  ::fcntl(writeFd_, F_SETFD, FD_CLOEXEC);
  // A full pipe must never block a signal handler; the signal is then dropped,
  // which is harmless because one wake-up per kind is enough.
  ::fcntl(writeFd_, F_SETFL, ::fcntl(writeFd_, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([this] { watch(); });
  previous_.resize(signals_.size());
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    gSignalPipe[static_cast<std::size_t>(signals_[i])].store(writeFd_ + 1);
    struct sigaction sa {};
    sa.sa_handler = forwardSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(signals_[i], &sa, &previous_[i]);
  }
}

void SignalWatch::setDefault(int signal) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(signal, &sa, nullptr);
}

void SignalWatch::ignore(int signal) {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(signal, &sa, nullptr);
}

void SignalWatch::forward(int signal) {
  struct sigaction sa {};
  sa.sa_handler = forwardSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(signal, &sa, nullptr);
}

void SignalWatch::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (readFd_ < 0) return;
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    ::sigaction(signals_[i], &previous_[i], nullptr);
    gSignalPipe[static_cast<std::size_t>(signals_[i])].store(0);
  }
  const unsigned char wake = 0;
  while (::write(writeFd_, &wake, 1) < 0 && errno == EINTR) {
  }
  if (thread_.joinable()) thread_.join();
  ::close(readFd_);
  ::close(writeFd_);
}

void SignalWatch::watch() {
  for (;;) {
    unsigned char byte = 0;
    const auto n = ::read(readFd_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;
    // Nothing thrown by an action may end the program from this thread
    // (out of memory posting a redraw, say); the next signal is handled
    // as usual.
    try {
      action_(byte);
    } catch (...) {
    }
  }
}

PosixConsole::PosixConsole(int inputFd, int outputFd) : in_(inputFd), out_(outputFd) {}

PosixConsole::~PosixConsole() = default;

base::Status PosixConsole::enterRawMode() {
  std::lock_guard lock(mu_);
  if (entered_) return {};
  if (::isatty(in_) != 1) return base::fail("standard input is not a terminal");
  if (::isatty(out_) != 1) return base::fail("standard output is not a terminal");
  termios old{};
  if (::tcgetattr(in_, &old) != 0) return base::fail(std::strerror(errno));
  const termios raw = rawTermios(old);
  if (::tcsetattr(in_, TCSANOW, &raw) != 0) return base::fail(std::strerror(errno));
  saved_ = old;
  entered_ = true;
  active_ = true;
  installFatalRestore();
  setFatalRestore(in_, out_, saved_);
  writeAll(kEnterSequence);
  return {};
}

void PosixConsole::leaveLocked() {
  if (!active_) return;
  setFatalRestore(-1, -1, saved_);
  ::tcsetattr(in_, TCSANOW, &saved_);
  writeAll(kRestoreSequence);
  active_ = false;
}

void PosixConsole::restore() {
  std::lock_guard lock(mu_);
  leaveLocked();
  entered_ = false;
}

void PosixConsole::resume() {
  std::lock_guard lock(mu_);
  if (!entered_ || active_) return;
  const termios raw = rawTermios(saved_);
  ::tcsetattr(in_, TCSANOW, &raw);
  setFatalRestore(in_, out_, saved_);
  writeAll(kEnterSequence);
  active_ = true;
}

void PosixConsole::stopAndResume() {
  {
    std::lock_guard lock(mu_);
    leaveLocked();
  }
  // The whole process group stops, as it does when the terminal sends the
  // signal: a wrapper script or shell function that started tarn stops too,
  // so the interactive shell sees its job stopped and takes the terminal
  // back. The rest of the group is stopped while this process ignores the
  // signal; then, raised at this thread with the default action, it stops
  // this process before raise returns (sent to the process, another thread
  // might take it after the handler is back). In an orphaned process group
  // the kernel discards it and the program simply carries on.
  SignalWatch::ignore(SIGTSTP);
  ::kill(0, SIGTSTP);
  SignalWatch::setDefault(SIGTSTP);
  ::raise(SIGTSTP);
  if (watching_) SignalWatch::forward(SIGTSTP);
  resume();
  if (onResume_) onResume_();
}

void PosixConsole::onSignal(int signal) {
  switch (signal) {
    case SIGTSTP:
      stopAndResume();
      return;
    case SIGCONT:
      // Continued after a stop that did not come through SIGTSTP (or after
      // one that did): make sure raw mode is back and redraw.
      resume();
      if (onResume_) onResume_();
      return;
    default: {
      // A writer stuck on a blocked terminal must not keep the program alive,
      // so the lock is only waited for briefly.
      const bool locked = mu_.try_lock_for(std::chrono::milliseconds(500));
      leaveLocked();
      if (locked) mu_.unlock();
      ::_exit(signal == SIGINT ? 130 : 128 + signal);
    }
  }
}

StopFn PosixConsole::installSignalRestore(std::function<void()> onResume) {
  onResume_ = std::move(onResume);
  watching_ = true;
  auto self = shared_from_this();
  auto watch = std::make_shared<SignalWatch>(
      std::vector<int>{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT},
      [self](int signal) { self->onSignal(signal); });
  return [this, watch] {
    watch->stop();
    watching_ = false;
  };
}

StopFn PosixConsole::installResizeHandler(std::function<void()> onResize) {
  auto watch = std::make_shared<SignalWatch>(std::vector<int>{SIGWINCH},
                                             [onResize = std::move(onResize)](int) {
                                               if (onResize) onResize();
                                             });
  return [watch] { watch->stop(); };
}

TerminalSize PosixConsole::terminalSize() { return terminalSizeOf(out_); }

void PosixConsole::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(out_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixConsole::write(std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (!active_) return;
  writeAll(bytes);
}

ReadOutcome PosixConsole::read(std::span<char> buffer, std::size_t& got) {
  got = 0;
  for (;;) {
    const auto n = ::read(in_, buffer.data(), buffer.size());
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return ReadOutcome::data;
    }
    if (n == 0) return ReadOutcome::endOfInput;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // Input opened non-blocking by someone else: wait for it instead of spinning.
      pollfd p{in_, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    return ReadOutcome::failed;
  }
}

void PosixConsole::suspend() {
  if (watching_) {
    // Goes through the watcher, exactly like a stop request from outside.
    ::kill(::getpid(), SIGTSTP);
    return;
  }
  stopAndResume();
}

// Terminal fonts here have flag glyphs.
bool drawsFlagsAsLetters() { return false; }

// Terminals here take UTF-8 bytes as they are.
Utf8ConsoleScope::Utf8ConsoleScope() = default;
Utf8ConsoleScope::~Utf8ConsoleScope() = default;

std::shared_ptr<Console> systemConsole() {
  return std::make_shared<PosixConsole>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace tarn::tui::console
