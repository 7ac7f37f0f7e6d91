#include "tarn/output.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "tarn/cli.hpp"

namespace tarn::cli {

namespace {

// The reason of the failure just seen. A stream that failed earlier may have
// dropped its buffer and lost the number; the generic I/O error stands in.
base::Error writeError() {
  const int e = errno != 0 ? errno : EIO;
  return base::Error(std::string("write error: ") + std::strerror(e));
}

}  // namespace

base::Status writeText(std::FILE* out, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) {
    return {};
  }
  base::Error err = writeError();
  std::clearerr(out);
  return base::fail(std::move(err));
}

int finishOutput(int status, int failure) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  const base::Error err = writeError();
  std::clearerr(stdout);
  fatal(err);
  return failure;
}

}  // namespace tarn::cli
