/*
 * Checks the verdict on hand-made runs first, then lets runVersion start a real shell script that
 * overstays its limit. The first test compares complete messages, so a change of wording in a
 * refusal has to be made here too.
 */
#include "update/version_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

TEST(JudgeVersionRun, AcceptsOnlyStatusZeroAndATarnFirstLine) {
  // Spelled out again because kNotInstalled is local to version_check.cpp.
  const std::string kPrefix = "the new tarn was not installed: running it with \"version\" ";
  using End = VersionRun::End;
  struct Case {
    const char* name;
    VersionRun run;
    std::string want;  // "" : accepted
  };
  const std::vector<Case> cases = {
      {"tarn's own answer", {End::exited, 0, "tarn 0.2.0\ncommit: abc\nbuilt:  2026\n"}, ""},
      {"no line end", {End::exited, 0, "tarn 0.2.0"}, ""},
      {"exit status", {End::exited, 2, "tarn 0.2.0\n"}, kPrefix + "ended with exit status 2"},
      {"signal", {End::signalled, 9, ""}, kPrefix + "ended by signal 9"},
      {"too slow", {End::timedOut, 0, "tarn 0.2.0\n"}, kPrefix + "did not end within 30s"},
      {"another program", {End::exited, 0, "usage: foo\n"},
       kPrefix + "printed \"usage: foo\" first, not \"tarn ...\""},
      {"the name in capitals", {End::exited, 0, "Tarn 0.2.0\n"},
       kPrefix + "printed \"Tarn 0.2.0\" first, not \"tarn ...\""},
      {"a long line is cut", {End::exited, 0, std::string(100, 'x') + "\n"},
       kPrefix + "printed \"" + std::string(80, 'x') + "\" first, not \"tarn ...\""},
      {"control characters are escaped", {End::exited, 0, "\x1b]52;c;aGk=\x07\n"},
       kPrefix + "printed \"\\x1b]52;c;aGk=\\a\" first, not \"tarn ...\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The "30s" in the "too slow" row comes from this limit.
    const auto got = judgeVersionRun(c.run, kVersionCheckLimit);
    if (c.want.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message;
    } else {
      // Must stop here on an accepted run, which has no error to read below.
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.want);
    }
  }
}

TEST(RunVersion, StopsAProgramThatDoesNotEnd) {
  if (base::testing::kWindows) GTEST_SKIP() << "a shell script stands for the program";
  base::testing::TestDir dir;
  // `exec` puts sleep in the shell's place under the same process ID, so the kill ends sleep
  // itself and leaves no child running for 1000 seconds. The good first line shows that output
  // alone does not end the wait.
  const auto program = dir.file("tarn", "#!/bin/sh\necho 'tarn 2.0.0'\nexec sleep 1000\n");
  // The script is written without execute permission, and it could not be started without it.
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  auto run = runVersion(program, 100 * base::kMillisecond);
  ASSERT_TRUE(run.has_value()) << run.error().message;
  EXPECT_EQ(run->end, VersionRun::End::timedOut);
}

}  // namespace
}  // namespace tarn::update
