/*
 * Decides from one trial run whether a new program is accepted, and words the refusal.
 * checkNewProgram has runVersion start the program and hands the outcome to judgeVersionRun, which
 * looks at how the run ended before it looks at status and output. Each refusal opens with
 * kNotInstalled, so the reason that follows must continue that sentence.
 */
#include "update/version_check.hpp"

#include <fmt/format.h>

#include <string_view>

#include "base/text.hpp"

namespace tarn::update {

namespace {

constexpr std::string_view kNotInstalled = "the new tarn was not installed: running it with \"version\" ";

// The first line of `output`, without its line end, cut to a length fit for
// a message.
std::string_view firstLine(std::string_view output) {
  // Without a line end find gives npos, and substr keeps the whole text.
  output = output.substr(0, output.find('\n'));
  if (output.ends_with('\r')) output.remove_suffix(1);
  return output.substr(0, 80);
}

}  // namespace

base::Status judgeVersionRun(const VersionRun& run, base::Duration limit) {
  switch (run.end) {
    case VersionRun::End::timedOut:
      return base::fail(fmt::format("{}did not end within {}s", kNotInstalled, limit / base::kSecond));
    case VersionRun::End::signalled:
      return base::fail(fmt::format("{}ended by signal {}", kNotInstalled, run.code));
    case VersionRun::End::exited:
      break;
  }
  // Only a run that exited gets here, so `code` is an exit status and not a signal number.
  if (run.code != 0) return base::fail(fmt::format("{}ended with exit status {}", kNotInstalled, run.code));
  const std::string_view line = firstLine(run.output);
  if (!line.starts_with("tarn ")) {
    return base::fail(
        fmt::format("{}printed {} first, not \"tarn ...\"", kNotInstalled, base::quote(line)));
  }
  return {};
}

base::Status checkNewProgram(const std::string& program) {
  auto run = runVersion(program, kVersionCheckLimit);
  if (!run) return base::fail(fmt::format("{}failed: {}", kNotInstalled, run.error().message));
  return judgeVersionRun(*run, kVersionCheckLimit);
}

}  // namespace tarn::update
