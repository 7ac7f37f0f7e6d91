#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/process.hpp"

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

}  // namespace tarn::base
