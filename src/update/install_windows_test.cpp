// The Windows swap: the running executable moves aside and the new one takes
// its name, or the update stays staged and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/test_support.hpp"
#include "update/install.hpp"

namespace tarn::update {
namespace {

using base::testing::TestDir;

// These tests are about the file steps; whether the new program runs is
// checked in install_posix_test.cpp and end to end.
base::Status anyProgram(const std::string&) { return {}; }

std::string readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(InstallOnWindows, StagesWhenTheRunningExecutableCannotMoveAside) {
  TestDir dir;
  const auto exe = dir.file("tarn.exe", "old program");
  // A folder with something in it cannot be replaced by a file.
  std::filesystem::create_directory(exe + ".old");
  dir.file("tarn.exe.old/inside", "x");
  base::testing::CapturedFile out;
  auto got = installBinaryAt(exe, "new program", 0755, out.get(), anyProgram);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().message.starts_with("the update is staged, not installed: cannot move " +
                                              exe + " aside: "))
      << got.error().message;
  // The new version stays beside the old one under a name of its own, and
  // the message names it.
  std::string staged;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("tarn.new-") && name.ends_with(".exe")) staged = e.path().string();
  }
  ASSERT_FALSE(staged.empty());
  EXPECT_TRUE(got.error().message.ends_with("The new version is " + staged + "; close tarn and replace " +
                                            exe + " with it."))
      << got.error().message;
  EXPECT_EQ(readFile(exe), "old program");
  EXPECT_EQ(readFile(staged), "new program");
  // Nothing claims success.
  EXPECT_EQ(out.text(), "");
}

TEST(InstallOnWindows, ReplacesAnOldFileLeftByAnEarlierUpdate) {
  TestDir dir;
  const auto exe = dir.file("tarn.exe", "second");
  dir.file("tarn.exe.old", "first");
  base::testing::CapturedFile out;
  auto got = installBinaryAt(exe, "third", 0755, out.get(), anyProgram);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(readFile(exe), "third");
  EXPECT_EQ(readFile(exe + ".old"), "second");
  EXPECT_EQ(out.text(), "installed update to " + exe + "\n");
}

TEST(InstallOnWindows, NextStartRemovesTheOldExecutable) {
  auto exe = executablePath();
  ASSERT_TRUE(exe.has_value()) << exe.error().message;
  const std::string old = oldExecutablePath(*exe);
  std::ofstream(old, std::ios::binary) << "old program";
  ASSERT_TRUE(std::filesystem::exists(old));
  removeReplacedExecutable();
  EXPECT_FALSE(std::filesystem::exists(old));
}

}  // namespace
}  // namespace tarn::update
