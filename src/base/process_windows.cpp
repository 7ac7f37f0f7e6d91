// The C runtime's streams: a program started without console or handles
// (from a service, or with them closed) has streams with no descriptor.
#include <io.h>

#include <cstdint>
#include <cstdio>

#include "base/process.hpp"

namespace tarn::base {

ClosedStreams openClosedStandardStreams() {
  ClosedStreams out;
  const auto reopen = [](std::FILE* stream, const char* mode) {
    // A stream without a handle behind it has a negative descriptor, or a
    // descriptor whose handle is -1, or -2 for a standard one.
    const int fd = ::_fileno(stream);
    if (fd >= 0) {
      const std::intptr_t handle = ::_get_osfhandle(fd);
      if (handle != -1 && handle != -2) return false;
    }
    [[maybe_unused]] std::FILE* got = std::freopen("NUL", mode, stream);
    return true;
  };
  out.input = reopen(stdin, "r");
  out.output = reopen(stdout, "w");
  out.error = reopen(stderr, "w");
  return out;
}

// Windows writes no core file of its own; Windows Error Reporting keeps a
// full dump, memory and all, only where the machine's owner set it up to
// (its LocalDumps settings).
void keepOutOfCoreDumps() {}

}  // namespace tarn::base
