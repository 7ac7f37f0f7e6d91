#include "update/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

using base::testing::kWindows;
using base::testing::TestDir;

// These tests are about the file steps; whether the new program runs is
// checked in install_posix_test.cpp and end to end.
base::Status anyProgram(const std::string&) { return {}; }

TEST(InstallMode, KeepsTheRunningExecutablesBits) {
  if (kWindows) GTEST_SKIP() << "Windows files have no permission bits to take";
  TestDir dir;
  struct Case {
    const char* name;
    mode_t fileMode;
    unsigned int archiveMode;
    unsigned int want;
  };
  const std::vector<Case> cases = {
      {"for everyone", 0755, 0644, 0755},
      {"owner and group", 0750, 0755, 0750},
      {"private", 0700, 0, 0700},
      {"run but not read by others", 0711, 0644, 0711},
      {"special bits dropped", 04755, 0, 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.file("exe", "x");
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    EXPECT_EQ(installMode(path, c.archiveMode), c.want) << std::oct << installMode(path, c.archiveMode);
  }
}

TEST(InstallMode, FallsBackToTheArchiveBits) {
  struct Case {
    const char* name;
    unsigned int archiveMode;
    unsigned int want;
  };
  const std::vector<Case> cases = {
      {"none recorded", 0, 0755},
      {"read-only", 0644, 0755},
      {"owner only", 0600, 0711},
      {"type bits ignored", 0100640, 0751},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(installMode("/nonexistent/tarn", c.archiveMode), c.want);
  }
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in `dir`, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& dir) {
  auto names = base::testing::fileNames(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Captures what installBinaryAt prints.
using Output = base::testing::CapturedFile;

TEST(InstallBinaryAt, ReplacesTheExecutableInOneStep) {
  TestDir dir;
  const auto exe = dir.file("tarn", "old program");
  ASSERT_EQ(::chmod(exe.c_str(), 0750), 0);
  Output out;
  auto got = installBinaryAt(exe, "new program", 0644, out.get(), anyProgram);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(readFile(exe), "new program");
  if (kWindows) {
    // The running program moved aside; the next start removes it.
    EXPECT_EQ(readFile(exe + ".old"), "old program");
  } else {
    struct stat st {};
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777U, 0750U);
  }
  // Nothing of the install is left beside the program.
  const std::vector<std::string> left =
      kWindows ? std::vector<std::string>{"tarn", "tarn.old"} : std::vector<std::string>{"tarn"};
  EXPECT_EQ(fileNames(dir.path()), left);
  EXPECT_EQ(out.text(), "installed update to " + exe + "\n");
}

TEST(InstallBinaryAt, NeverWritesThroughAFileLeftBesideTheProgram) {
  if (kWindows) GTEST_SKIP() << "symbolic links need a privilege on Windows (wine has none)";
  TestDir dir;
  const auto exe = dir.file("tarn", "old");
  const auto victim = dir.file("victim", "keep me");
  // A ".new" left by an older tarn, as a link: the install writes a file of
  // its own and leads no write to another file.
  std::filesystem::create_symlink(victim, exe + ".new");
  Output out;
  ASSERT_TRUE(installBinaryAt(exe, "new", 0, out.get(), anyProgram).has_value());
  EXPECT_EQ(readFile(exe), "new");
  EXPECT_EQ(readFile(victim), "keep me");
  EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"tarn", "tarn.new", "victim"}));
}

// Two installs never share a file: each writes one of its own, so neither
// can remove or cut the other's (once two runs wrote the same "tarn.new",
// one of them installed an empty program).
TEST(InstallBinaryAt, EachInstallWritesAFileOfItsOwn) {
  if (kWindows) GTEST_SKIP() << "the running file is moved aside there; one install at a time";
  TestDir dir;
  const auto exe = dir.file("tarn", "old");
  // What another run is writing at the same moment, under the name every
  // run once used.
  const auto other = dir.file("tarn.new", "half of another download");
  Output out;
  ASSERT_TRUE(installBinaryAt(exe, "new", 0755, out.get(), anyProgram).has_value());
  EXPECT_EQ(readFile(exe), "new");
  EXPECT_EQ(readFile(other), "half of another download");
}

TEST(InstallBinaryAt, FailureLeavesTheOldExecutableAndNoNewFile) {
  if (kWindows) {
    GTEST_SKIP() << "Windows moves a folder aside like a file; install_windows_test.cpp "
                    "covers a failed swap there";
  }
  TestDir dir;
  // The rename cannot put a file over a folder that holds something.
  const auto exe = (dir.path() / "tarn").string();
  std::filesystem::create_directory(exe);
  dir.file("tarn/inside", "x");
  Output out;
  auto got = installBinaryAt(exe, "new", 0755, out.get(), anyProgram);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().message.starts_with("rename " + exe + ".new-")) << got.error().message;
  EXPECT_NE(got.error().message.find(" " + exe + ": "), std::string::npos) << got.error().message;
  EXPECT_TRUE(std::filesystem::is_directory(exe));
  EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"tarn"});
  EXPECT_EQ(out.text(), "");
}

TEST(InstallBinaryAt, MissingFolderFailsBeforeWriting) {
  TestDir dir;
  const auto exe = (dir.path() / "gone" / "tarn").string();
  Output out;
  auto got = installBinaryAt(exe, "new", 0755, out.get(), anyProgram);
  ASSERT_FALSE(got.has_value());
  const std::string named = kWindows ? (dir.path() / "gone" / "tarn.new-").string() : exe + ".new-";
  EXPECT_TRUE(got.error().message.starts_with("open " + named)) << got.error().message;
  EXPECT_EQ(out.text(), "");
}

TEST(ExecutablePath, NamesThisTestProgram) {
  auto path = executablePath();
  ASSERT_TRUE(path.has_value()) << path.error().message;
  EXPECT_TRUE(path->ends_with(kWindows ? "\\update_test.exe" : "/update_test")) << *path;
}

}  // namespace
}  // namespace tarn::update
