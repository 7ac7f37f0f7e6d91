/*
 * Follows a temporary file through its life: created under a private folder, written, closed,
 * moved and removed. The tests look at the disk itself, by path or by counting the folder's
 * entries, so a leftover file shows up. The last one covers the failure when the folder does not
 * exist.
 */
#include "update/temp_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

using base::testing::TestDir;

using base::testing::kWindows;

// Points the temporary folder (TMPDIR; TMP on Windows) at a private folder
// for the test's length.
constexpr const char* kTmpVariable = kWindows ? "TMP" : "TMPDIR";

class PrivateTmpDir {
 public:
  const std::filesystem::path& path() const { return dir_.path(); }
  std::size_t count() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
  }

 private:
  TestDir dir_;
  // Declared after dir_, so TMPDIR is put back before the folder goes.
  base::testing::ScopedEnv tmpdir_{kTmpVariable, dir_.path().string()};
};

TEST(TempFile, LivesInTheTemporaryFolderUntilLetGo) {
  PrivateTmpDir tmp;
  std::string path;
  {
    auto file = TempFile::create("tarn-update-");
    ASSERT_TRUE(file.has_value()) << file.error().message;
    // Copied out, because the check after the block needs the path once the file object is gone.
    path = file->path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), tmp.path());
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("tarn-update-"));
    ASSERT_TRUE(file->write("hello ").has_value());
    ASSERT_TRUE(file->write("world").has_value());
    // Closed before reading, as the written bytes may still sit in the stream's buffer; the file
    // itself has to survive the close.
    ASSERT_TRUE(file->close().has_value());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello world");
    // Only its owner may read the download (on Windows the temporary
    // folder's inherited access list sees to that; there are no bits).
    if (!kWindows) {
      EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(tmp.count(), 0U);
}

TEST(TempFile, NamesAreNew) {
  PrivateTmpDir tmp;
  auto a = TempFile::create("tarn-update-");
  auto b = TempFile::create("tarn-update-");
  ASSERT_TRUE(a.has_value() && b.has_value());
  // Both files are still owned here, so the second name had to avoid one in use.
  EXPECT_NE(a->path(), b->path());
  EXPECT_EQ(tmp.count(), 2U);
}

TEST(TempFile, MovedOwnershipRemovesOnce) {
  PrivateTmpDir tmp;
  auto a = TempFile::create("tarn-update-");
  ASSERT_TRUE(a.has_value());
  // The emptied source stays alive to the end of the test, so its destructor also runs and must
  // find nothing to remove.
  std::optional<TempFile> moved(std::move(*a));
  const std::string path = moved->path();
  EXPECT_TRUE(std::filesystem::exists(path));
  moved.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFile, MissingFolderFails) {
  PrivateTmpDir tmp;
  // Replaces the value that PrivateTmpDir set with a folder that is never created.
  base::testing::setEnv(kTmpVariable, (tmp.path() / "missing").string());
  auto file = TempFile::create("tarn-update-");
  ASSERT_FALSE(file.has_value());
  // Stops at the prefix, because what follows it in the message differs by platform: the X pattern
  // on POSIX, random digits on Windows.
  const std::string where = kWindows ? "missing\\tarn-update-" : "missing/tarn-update-";
  EXPECT_NE(file.error().message.find(where), std::string::npos) << file.error().message;
}

}  // namespace
}  // namespace tarn::update
