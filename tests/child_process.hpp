// Runs a program to its end with a given environment (and, if asked, working
// directory) and standard input from /dev/null, and collects its standard
// output, standard error and exit status.
//
// Header-only, like the other test helpers here.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloexec_pipe.hpp"

namespace tarn::testing {

/// What a finished child left.
struct ChildResult {
  int status = -1;  ///< exit status, or 128 + signal
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// How to start a child beyond its arguments and environment.
struct ChildOptions {
  /// Working directory; empty keeps the caller's.
  std::string dir{};
  /// Longest run before the child is killed.
  std::chrono::seconds limit = std::chrono::seconds(60);
  /// A file standard output is opened on for writing (such as /dev/full)
  /// instead of being collected.
  std::string outputFile{};
  /// Starts the child with its standard output closed.
  bool closeOutput = false;
};

/// Runs `argv` (argv[0] is the program's path) with exactly the environment
/// `env` ("NAME=value" entries). Kills the child and throws when it has not
/// ended within `options.limit`; throws as well when it cannot be started
/// (including a working directory that cannot be entered).
inline ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            const ChildOptions& options = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (!cloexecPipe(outPipe)) throw std::runtime_error("pipe failed");
  if (!cloexecPipe(errPipe)) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.closeOutput) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else if (!options.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!options.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    throw std::runtime_error("spawn " + argv[0] + ": " + std::strerror(rc));
  }

  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool timedOut = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    const int r = ::poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) throw std::runtime_error(argv[0] + " did not end in time; output so far: " + result.out);
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace tarn::testing
