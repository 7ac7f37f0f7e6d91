/*
 * Checks the POSIX console against real pseudo-terminals: the console works on the slave end, the
 * test reads the bytes it wrote from the master, and the modes in force are read back through the
 * slave. Cases that stop or end the process run in a forked child through runChild, and the parent
 * judges wait status, output and modes. Child bodies report through exit codes: 98 when raw mode
 * was refused, 99 when the body returned instead of ending the process. Output is compared byte
 * for byte, so a repeated or absent restore shows up as a mismatch.
 */
#include "tui/console/console_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace tarn::tui::console {
namespace {

// A pseudo-terminal pair: the console side (slave) and the side a terminal
// emulator would hold (master), from which the test reads what was written.
struct Pty {
  int master = -1;
  int slave = -1;
  // A failed step leaves slave at -1, which is what callers test before use. O_NOCTTY keeps the
  // pair from becoming the test process's controlling terminal.
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Everything readable from the master within a short grace period.
  std::string drain(int waitMs = 200) const {
    // The wait applies to each poll, not to the whole call: waitMs for the first chunk, then 50 ms
    // of silence ends it. Bytes returned here are consumed, so the next drain sees just what was
    // written since.
    std::string out;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) return out;
      char buf[4096];
      const auto n = ::read(master, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
      waitMs = 50;
    }
  }
  termios modes() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
};

// Compares the four flag words and the two read-timing characters; other control characters and
// the line speeds are not looked at.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(RawTermios, ClearsInputProcessingButKeepsOutput) {
  termios cooked{};
  cooked.c_iflag = BRKINT | ICRNL | INPCK | ISTRIP | IXON | IGNBRK | PARMRK | INLCR | IGNCR | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_cflag = CREAD | CS7 | PARENB;
  cooked.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN;
  cooked.c_cc[VMIN] = 0;
  cooked.c_cc[VTIME] = 5;
  // The input is chosen so that each change shows: CS7 with PARENB must become CS8 without parity,
  // and VMIN 0 with VTIME 5 (a half-second timeout) must become a blocking one-byte read. IUTF8,
  // ECHOE and ECHOK must survive.
  const termios raw = rawTermios(cooked);
  EXPECT_EQ(raw.c_iflag, static_cast<tcflag_t>(IUTF8));
  EXPECT_EQ(raw.c_oflag, cooked.c_oflag);
  EXPECT_EQ(raw.c_cflag, static_cast<tcflag_t>(CREAD | CS8));
  EXPECT_EQ(raw.c_lflag, static_cast<tcflag_t>(ECHOE | ECHOK));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

TEST(TerminalSize, ReadsWindowSize) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  winsize ws{};
  ws.ws_col = 120;
  ws.ws_row = 40;
  // Both ends share one window size, so setting it on the master is what the slave reports.
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  EXPECT_EQ(terminalSizeOf(pty.slave), (TerminalSize{120, 40}));
  EXPECT_EQ(PosixConsole(pty.slave, pty.slave).terminalSize(), (TerminalSize{120, 40}));
}

TEST(TerminalSize, FallsBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  winsize ws{};  // a terminal that reports 0x0
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  EXPECT_EQ(terminalSizeOf(pty.slave), kFallbackSize);
  // A pipe has no window size, so here the ioctl itself fails, unlike the 0x0 case above. The
  // literal 100x30 also pins the value of kFallbackSize.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(terminalSizeOf(fds[1]), (TerminalSize{100, 30}));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PosixConsole, EntersAndRestores) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const termios before = pty.modes();
  auto console = std::make_shared<PosixConsole>(pty.slave, pty.slave);
  ASSERT_TRUE(console->enterRawMode());
  const termios raw = pty.modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0U);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | BRKINT | INPCK | ISTRIP), 0U);
  EXPECT_EQ(raw.c_oflag, before.c_oflag);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(pty.drain(), kEnterSequence);

  console->write("frame");
  EXPECT_EQ(pty.drain(), "frame");

  console->restore();
  EXPECT_TRUE(sameModes(pty.modes(), before));
  // Mouse reports off (in case the dashboard asked for them), then the rest.
  EXPECT_EQ(pty.drain(), "\x1b[?1006l\x1b[?1000l\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[0m");

  // Nothing more once restored: no second restore, no stray frame.
  console->restore();
  console->write("late frame");
  EXPECT_EQ(pty.drain(100), "");
}

TEST(PosixConsole, ReadsBytes) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  PosixConsole console(pty.slave, pty.slave);
  ASSERT_TRUE(console.enterRawMode());
  pty.drain();
  // In raw mode Ctrl-C and a carriage return arrive as they are.
  ASSERT_EQ(::write(pty.master, "\x03\rq", 3), 3);
  char buf[8];
  std::size_t got = 0;
  std::string seen;
  // With VMIN 1 a read may return after a single byte, so the three bytes can take several reads.
  // A result other than data leaves the test through the assertion, so the loop cannot spin.
  while (seen.size() < 3) {
    ASSERT_EQ(console.read(buf, got), ReadOutcome::data);
    seen.append(buf, got);
  }
  EXPECT_EQ(seen, "\x03\rq");
  console.restore();
}

// The two halves swap which descriptor is the pipe. Each calls restore() after the refused entry,
// which must not write a restore sequence for modes that were never changed.
TEST(PosixConsole, RefusesNonTerminalAndWritesNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  {
    PosixConsole console(fds[0], pty.slave);
    auto st = console.enterRawMode();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "standard input is not a terminal");
    console.restore();
  }
  {
    PosixConsole console(pty.slave, fds[1]);
    auto st = console.enterRawMode();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "standard output is not a terminal");
    console.restore();
  }
  EXPECT_EQ(pty.drain(100), "");
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // The write end is still open, so without O_NONBLOCK this read of an empty pipe would block
  // forever.
  char c;
  EXPECT_LT(::read(fds[0], &c, 1), 0);  // the pipe stayed empty
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PosixConsole, ResizeSignalCallsBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  auto console = std::make_shared<PosixConsole>(pty.slave, pty.slave);
  std::atomic<int> calls{0};
  auto stop = console->installResizeHandler([&] { ++calls; });
  ::kill(::getpid(), SIGWINCH);
  // Polls for up to 5 s (500 times 10 ms), since the callback need not have run by the time kill
  // returns.
  for (int i = 0; i < 500 && calls.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(calls.load(), 1);
  // The callback holds calls by reference, so it has to be uninstalled before this test returns.
  stop();
  stop();  // a second stop is harmless
  // A null new action makes sigaction report the current disposition without changing it.
  struct sigaction now {};
  ::sigaction(SIGWINCH, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Runs `body` in a child process on a fresh pseudo-terminal and returns its
// wait status and what it wrote; `whileStopped` runs in the parent if the
// child stops, before it is continued.
struct ChildRun {
  // Raw value from waitpid, to be read with the W* macros. If no pseudo-terminal could be opened
  // it stays 0, which reads as exit code 0, a result none of the callers accept.
  int status = 0;
  bool stopped = false;
  std::string output;
  bool restoredWhileStopped = false;
  bool restoredAtEnd = false;  // the terminal's modes are those from before the child
};

// The parent keeps its own slave descriptor open throughout, so the modes can still be read after
// the child has died.
template <class Body>
ChildRun runChild(Body body) {
  ChildRun run;
  Pty pty;
  if (pty.slave < 0) return run;
  const termios before = pty.modes();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);  // its own job, so that a stop signal really stops it
    // The body is expected to end the process itself. If it returns, _exit ends the child without
    // running the test program's exit handlers or flushing its copied stdio buffers.
    body(pty.slave);
    ::_exit(99);
  }
  for (;;) {
    int status = 0;
    // WUNTRACED reports a stop as well as an end; without it a stopped child would leave the
    // parent waiting forever.
    if (::waitpid(pid, &status, WUNTRACED) < 0) break;
    run.output += pty.drain(50);
    if (WIFSTOPPED(status)) {
      run.stopped = true;
      // Must be read before SIGCONT, because the continued child enters raw mode again.
      run.restoredWhileStopped = sameModes(pty.modes(), before);
      ::kill(pid, SIGCONT);
      continue;
    }
    run.status = status;
    break;
  }
  run.output += pty.drain(50);
  run.restoredAtEnd = sameModes(pty.modes(), before);
  return run;
}

// Waits in the child for a signal's effect; gives up after five seconds.
void idle() {
  // When the signal has no effect, the body returns after this and the child exits 99, so the test
  // fails instead of hanging.
  for (int i = 0; i < 500; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(PosixConsole, InterruptRestoresAndExits130) {
  auto run = runChild([](int fd) {
    auto console = std::make_shared<PosixConsole>(fd, fd);
    if (!console->enterRawMode()) ::_exit(98);
    auto stop = console->installSignalRestore([] {});
    ::kill(::getpid(), SIGINT);
    idle();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  // 128 plus SIGINT's number, 2.
  EXPECT_EQ(WEXITSTATUS(run.status), 130);
  EXPECT_EQ(run.output, std::string(kEnterSequence) + std::string(kRestoreSequence));
}

TEST(PosixConsole, TerminatingSignalsExit128Plus) {
  // The expected codes are 143 for SIGTERM (15), 129 for SIGHUP (1) and 131 for SIGQUIT (3).
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    auto run = runChild([sig](int fd) {
      auto console = std::make_shared<PosixConsole>(fd, fd);
      if (!console->enterRawMode()) ::_exit(98);
      auto stop = console->installSignalRestore([] {});
      ::kill(::getpid(), sig);
      idle();
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << sig;
    EXPECT_EQ(WEXITSTATUS(run.status), 128 + sig);
    EXPECT_EQ(run.output, std::string(kEnterSequence) + std::string(kRestoreSequence)) << sig;
  }
}

TEST(PosixConsole, StopRestoresAndContinueReenters) {
  auto run = runChild([](int fd) {
    auto console = std::make_shared<PosixConsole>(fd, fd);
    if (!console->enterRawMode()) ::_exit(98);
    std::atomic<bool> resumed{false};
    auto stop = console->installSignalRestore([&] { resumed = true; });
    console->suspend();
    for (int i = 0; i < 500 && !resumed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sampled before stop() and restore(), since restoring would turn ICANON back on and hide
    // whether raw mode was re-entered.
    termios now{};
    ::tcgetattr(fd, &now);
    const bool raw = (now.c_lflag & ICANON) == 0;
    stop();
    console->restore();
    ::_exit(resumed && raw ? 42 : 97);
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 42);
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(run.restoredWhileStopped);
  const std::string enter(kEnterSequence), leave(kRestoreSequence);
  // Entry, the restore before stopping, re-entry after continuing, the final restore.
  EXPECT_EQ(run.output, enter + leave + enter + leave);
}

TEST(PosixConsole, FatalErrorsRestoreThenDieWithTheSameSignal) {
  struct Death {
    const char* name;
    int signal;
    // The lambdas below capture nothing, so they convert to plain function pointers.
    void (*die)();
  };
  const Death deaths[] = {
      {"abort", SIGABRT, [] { std::abort(); }},
      {"std::terminate", SIGABRT, [] { std::terminate(); }},
      {"segmentation fault", SIGSEGV, [] { ::raise(SIGSEGV); }},
      {"bus error", SIGBUS, [] { ::raise(SIGBUS); }},
      {"arithmetic error", SIGFPE, [] { ::raise(SIGFPE); }},
      {"illegal instruction", SIGILL, [] { ::raise(SIGILL); }},
  };
  for (const Death& d : deaths) {
    auto run = runChild([&d](int fd) {
      auto console = std::make_shared<PosixConsole>(fd, fd);
      if (!console->enterRawMode()) ::_exit(98);
      auto stop = console->installSignalRestore([] {});
      // raise sends the signal without a real fault, so a handler that merely returned would let
      // the body return too, and the child would exit 99.
      d.die();
    });
    // Unlike the terminating signals above, these must end in death by the signal itself, not in
    // an exit code of 128 plus its number.
    ASSERT_TRUE(WIFSIGNALED(run.status)) << d.name << " status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), d.signal) << d.name;
    EXPECT_EQ(run.output, std::string(kEnterSequence) + std::string(kRestoreSequence)) << d.name;
    EXPECT_TRUE(run.restoredAtEnd) << d.name;
  }
}

TEST(PosixConsole, FatalErrorAfterRestoreWritesNothingMore) {
  auto run = runChild([](int fd) {
    auto console = std::make_shared<PosixConsole>(fd, fd);
    if (!console->enterRawMode()) ::_exit(98);
    // The terminal is already restored when abort runs, so the expected output holds the restore
    // sequence once.
    console->restore();
    std::abort();
  });
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  EXPECT_EQ(run.output, std::string(kEnterSequence) + std::string(kRestoreSequence));
}

}  // namespace
}  // namespace tarn::tui::console
