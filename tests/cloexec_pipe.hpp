// A pipe whose ends close on exec, made with POSIX calls alone (pipe2 is not
// on every system). A child that another thread starts between the two calls
// inherits the ends and holds the pipe open until it ends: the one cost of the
// portable form, harmless for tests that start their children one at a time.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace tarn::testing {

/// Creates a pipe (fds[0] reads, fds[1] writes) with both ends close-on-exec.
/// Returns false, with nothing left open, when it cannot.
inline bool cloexecPipe(int fds[2]) {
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

}  // namespace tarn::testing
