/*
 * Runs SharedLibrary against the real loader: invented names drive the failure path, and
 * libarchive, under its Linux or macOS file name, drives lookup and binding.
 */
#include "base/shared_library.hpp"

#include <gtest/gtest.h>

namespace tarn::base {
namespace {

TEST(SharedLibrary, MissingLibraryFailsWithTheLoadersWordsForTheFirstName) {
  auto lib = SharedLibrary::open({"libtarn-no-such-library.so.7", "libtarn-nor-this.so.1"});
  ASSERT_FALSE(lib);
  EXPECT_NE(lib.error().message.find("libtarn-no-such-library.so.7"), std::string::npos)
      << lib.error().message;
}

TEST(SharedLibrary, FindsTheFirstNameThatLoadsAndItsSymbols) {
  // The archive library the updater opens is installed wherever tarn builds.
  auto lib = SharedLibrary::open({"libtarn-no-such-library.so.7", "libarchive.so.13",
                                  "libarchive.13.dylib"});
  // The assertion ends the test on failure, so lib is not dereferenced without a library in it.
  ASSERT_TRUE(lib) << lib.error().message;
  EXPECT_NE(lib->symbol("archive_read_new"), nullptr);
  EXPECT_EQ(lib->symbol("tarn_no_such_symbol"), nullptr);
}

TEST(SharedLibrary, BindPointsAtTheFunctionsAndNamesTheFirstOneMissing) {
  auto lib = SharedLibrary::open({"libarchive.so.13", "libarchive.13.dylib"});
  ASSERT_TRUE(lib) << lib.error().message;
  const char* (*version)() = nullptr;
  int (*absent)() = nullptr;
  EXPECT_TRUE(lib->bind("archive_version_string", version));
  EXPECT_EQ(lib->missing(), "");
  ASSERT_NE(version, nullptr);
  // rfind() from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(std::string(version()).rfind("libarchive ", 0), 0u) << version();
  EXPECT_FALSE(lib->bind("tarn_no_such_symbol", absent));
  EXPECT_FALSE(lib->bind("tarn_nor_this_one", absent));
  EXPECT_EQ(absent, nullptr);
  // The second failed bind() must not replace the name kept by the first.
  EXPECT_EQ(lib->missing(), "tarn_no_such_symbol");
}

}  // namespace
}  // namespace tarn::base
