// What the install keeps of the program it replaces, where files have owners.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
  auto got = installBinaryAt(exe, "new program", 0755, out.get());
  ASSERT_TRUE(got.has_value()) << got.error().message;
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 07777U, 0700U);
}

}  // namespace
}  // namespace tarn::update
