#include "net/tls.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::net {
namespace {

// Only a folder with a certificate under its subject-hash name can stand in
// for the system's bundle; any other keeps libcurl's defaults.
TEST(HashedCertDir, NeedsASubjectHashName) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    bool want;
  } cases[] = {
      {"the first certificate of a hash", {"ca-certificates.crt", "5ad8a5d6.0"}, true},
      {"a later certificate of the same hash", {"5ad8a5d6.12"}, true},
      {"a bundle and named certificates only", {"ca-certificates.crt", "ISRG_Root_X1.pem"}, false},
      {"a revocation list's name", {"5ad8a5d6.r0"}, false},
      {"upper-case hex", {"5AD8A5D6.0"}, false},
      {"seven hex digits", {"5ad8a5d.0"}, false},
      {"no number after the dot", {"5ad8a5d6."}, false},
      {"an empty folder", {}, false},
  };
  for (const auto& c : cases) {
    const base::testing::TestDir dir;
    for (const auto& f : c.files) dir.file(f, "");
    EXPECT_EQ(isHashedCertDir(dir.path().string()), c.want) << c.name;
  }
  EXPECT_FALSE(isHashedCertDir("/nonexistent/tarn-certs"));
}

}  // namespace
}  // namespace tarn::net
