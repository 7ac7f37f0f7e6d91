/*
 * Checks SharedLibrary against the system's real loader: which name an error reports, that a name
 * which fails to load is passed over, and how symbols are looked up.
 */
#include "update/shared_library.hpp"

#include <gtest/gtest.h>

namespace tarn::update {
namespace {

TEST(SharedLibrary, MissingLibraryFailsWithTheLoadersWordsForTheFirstName) {
  auto lib = SharedLibrary::open({"libtarn-no-such-library.so.7", "libtarn-nor-this.so.1"});
  // Neither name exists, so the error must speak of the first.
  ASSERT_FALSE(lib);
  EXPECT_NE(lib.error().message.find("libtarn-no-such-library.so.7"), std::string::npos)
      << lib.error().message;
}

TEST(SharedLibrary, FindsTheFirstNameThatLoadsAndItsSymbols) {
  // The archive library the updater opens is installed wherever tarn builds.
  auto lib = SharedLibrary::open({"libtarn-no-such-library.so.7", "libarchive.so.13",
                                  "libarchive.13.dylib"});
  ASSERT_TRUE(lib) << lib.error().message;
  EXPECT_NE(lib->symbol("archive_read_new"), nullptr);
  // A missing symbol gives a null pointer, not a failure of the library.
  EXPECT_EQ(lib->symbol("tarn_no_such_symbol"), nullptr);
}

}  // namespace
}  // namespace tarn::update
