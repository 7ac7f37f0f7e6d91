#include "update/update_lock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

using base::testing::TestDir;

TEST(UpdateLock, OneHolderAtATime) {
  TestDir dir;
  const auto exe = dir.file("tarn", "program");
  std::optional<UpdateLock> first;
  {
    auto got = UpdateLock::acquire(exe);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    first.emplace(std::move(*got));
  }
  // A second open of the file is another holder, as another process is.
  auto second = UpdateLock::acquire(exe);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().message, "another tarn update is running");
  // A moved lock is still held.
  UpdateLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(UpdateLock::acquire(exe).has_value());
  // Let go, it can be taken again.
  { UpdateLock gone = std::move(moved); }
  EXPECT_TRUE(UpdateLock::acquire(exe).has_value());
}

TEST(UpdateLock, AFileThatCannotBeOpenedDoesNotStopTheUpdate) {
  TestDir dir;
  // The install then fails with its own message, or works where only the
  // lock could not be had.
  EXPECT_TRUE(UpdateLock::acquire((dir.path() / "missing").string()).has_value());
}

}  // namespace
}  // namespace tarn::update
