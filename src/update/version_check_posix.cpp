#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "update/version_check.hpp"

extern char** environ;

namespace tarn::update {

namespace {

std::string errnoText(int err) { return std::strerror(err); }

// A pipe whose ends no other program inherits.
bool closeOnExecPipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
  }
  return true;
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

}  // namespace

base::Result<VersionRun> runVersion(const std::string& program, base::Duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(limit);
  int out[2];
  if (!closeOnExecPipe(out)) return base::fail("pipe: " + errnoText(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  std::string arg = "version";
  char* argv[] = {path.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return base::fail(errnoText(spawned));
  }

  // Its output until it closes it (or the time is up), then how it ended.
  VersionRun run;
  bool timedOut = false;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (std::chrono::steady_clock::now() < deadline) continue;
      timedOut = true;
      break;
    }
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = kVersionOutputLimit - std::min(kVersionOutputLimit, run.output.size());
    run.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(out[0]);

  // Having closed its output it is normally on its way out; the watchdog
  // stops it should it linger. The program is waited for without being
  // reaped (WNOWAIT) until the watchdog is gone, so that its process ID
  // cannot pass to another process that the watchdog would then kill.
  std::atomic<bool> killed{timedOut};
  if (timedOut) ::kill(pid, SIGKILL);
  {
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mu);
      if (!cv.wait_until(lock, deadline, [&] { return ended; })) {
        killed = true;
        ::kill(pid, SIGKILL);
      }
    });
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
      const std::lock_guard lock(mu);
      ended = true;
    }
    cv.notify_all();
    watchdog.join();
  }
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped < 0) return base::fail("wait: " + errnoText(errno));
  if (killed) {
    run.end = VersionRun::End::timedOut;
  } else if (WIFSIGNALED(status)) {
    run.end = VersionRun::End::signalled;
    run.code = WTERMSIG(status);
  } else {
    run.end = VersionRun::End::exited;
    run.code = WEXITSTATUS(status);
  }
  return run;
}

}  // namespace tarn::update
