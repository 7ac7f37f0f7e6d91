// What the install keeps of the program it replaces, where files have owners.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/test_support.hpp"
#include "update/install.hpp"

namespace tarn::update {
namespace {

using base::testing::TestDir;

// Run as root, the update once gave someone else's 0700 program to root,
// as 0711.
TEST(InstallBinaryAtAsRoot, KeepsTheOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TestDir dir;
  const auto exe = dir.file("tarn", "old program");
  constexpr uid_t kUser = 65534;  // nobody
  constexpr gid_t kGroup = 65533;
  ASSERT_EQ(::chown(exe.c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chmod(exe.c_str(), 0700), 0);
  base::testing::CapturedFile out;
  auto got = installBinaryAt(exe, "#!/bin/sh\necho 'tarn 2.0.0'\n", 0755, out.get());
  ASSERT_TRUE(got.has_value()) << got.error().message;
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 07777U, 0700U);
}

std::string readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The new program runs, where it will stay, before it replaces the old one;
// one that does not say "tarn ..." to "version" is not installed. (An empty
// tarn was once installed, and the next start failed with "Exec format
// error".)
TEST(InstallBinaryAt, OnlyAProgramThatSaysItIsTarnIsInstalled) {
  const std::string kPrefix = "the new tarn was not installed: running it with \"version\" ";
  struct Case {
    const char* name;
    std::string program;
    std::string want;  // "" : installed
  };
  const std::vector<Case> cases = {
      {"says its version", "#!/bin/sh\n[ \"$1\" = version ] && printf 'tarn 2.0.0\\ncommit: x\\n'\n", ""},
      {"Windows line ends", "#!/bin/sh\nprintf 'tarn 2.0.0\\r\\n'\n", ""},
      {"fails", "#!/bin/sh\necho 'tarn 2.0.0'\nexit 3\n", kPrefix + "ended with exit status 3"},
      {"is not tarn", "#!/bin/sh\necho 'hello'\necho 'tarn 2.0.0'\n",
       kPrefix + "printed \"hello\" first, not \"tarn ...\""},
      {"prints nothing", "#!/bin/sh\n", kPrefix + "printed \"\" first, not \"tarn ...\""},
      {"\"tarn\" alone", "#!/bin/sh\necho tarn\n", kPrefix + "printed \"tarn\" first, not \"tarn ...\""},
      {"crashes", "#!/bin/sh\nkill -SEGV $$\n", kPrefix + "ended by signal 11"},
      {"not a program for this system", "MZ\x90\x00 a Windows program, say",
       kPrefix + "failed: Exec format error"},
      {"empty", "", kPrefix + "failed: Exec format error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    const auto exe = dir.file("tarn", "old program");
    ASSERT_EQ(::chmod(exe.c_str(), 0755), 0);
    base::testing::CapturedFile out;
    auto got = installBinaryAt(exe, c.program, 0755, out.get());
    if (c.want.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_EQ(readFile(exe), c.program);
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, c.want);
    EXPECT_EQ(readFile(exe), "old program");
    EXPECT_EQ(base::testing::fileNames(dir.path()), std::vector<std::string>{"tarn"});
    EXPECT_EQ(out.text(), "");
  }
}

}  // namespace
}  // namespace tarn::update
