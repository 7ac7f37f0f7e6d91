#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "base/process.hpp"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace tarn::base {

ClosedStreams openClosedStandardStreams() {
  ClosedStreams out;
  bool* const closed[] = {&out.input, &out.output, &out.error};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *closed[fd] = true;
    // The lower numbers are open by now, so this is the lowest free one and
    // open() takes it; the dup2 only covers a system that says otherwise.
    // Not close-on-exec: a program run from here gets it as its own.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return out;
}

void keepOutOfCoreDumps() {
#if defined(__linux__)
  // Not dumpable: no core file, and no other process of the same user may
  // attach to this one or read its memory.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#else
  // Elsewhere a core file of size zero is none at all.
  rlimit core{};
  if (::getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
  }
#endif
}

}  // namespace tarn::base
