// tarn.exe under wine, end to end: the same summary as the Linux build from
// the same simulated server, and an update from a .zip release. Runs when the
// build is given a Windows executable (-DTARN_WINDOWS_BINARY=.../tarn.exe,
// as scripts/windows.sh does) and wine is installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "fake_gitea.hpp"
#include "private_ca_site.hpp"
#include "run_tarn.hpp"
#include "sim_process.hpp"
#include "tarn/build_info.hpp"
#include "testing/test_support.hpp"
#include "update/checksum.hpp"

namespace {

namespace fs = std::filesystem;
using tarn::base::testing::readFile;
using tarn::testing::ChildResult;
using tarn::testing::FakeGitea;
using tarn::testing::Host;
using tarn::testing::Reply;
using tarn::testing::runChild;
using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr const char* kWindowsBinary = TARN_WINDOWS_BINARY;

class UnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(kWindowsBinary).empty()) GTEST_SKIP() << "no Windows build given (TARN_WINDOWS_BINARY)";
    if (!fs::exists(kWindowsBinary)) GTEST_SKIP() << "no Windows build at " << kWindowsBinary;
    if (wine_.empty()) GTEST_SKIP() << "wine is not installed";
  }

  // Runs `program` under wine in the user's wine prefix, with a settings
  // file of the test's own and no TARN_* or proxy variables.
  ChildResult wine(const std::string& program, std::vector<std::string> args) const {
    const char* home = std::getenv("HOME");
    const char* prefix = std::getenv("WINEPREFIX");
    std::vector<std::string> env{
        "PATH=/usr/bin:/bin", "WINEDEBUG=-all", "CI=true",
        "HOME=" + std::string(home != nullptr ? home : "/root"),
        "TARN_CONFIG=" + (dir_.path() / "config.json").string()};
    if (prefix != nullptr) env.push_back("WINEPREFIX=" + std::string(prefix));
    args.insert(args.begin(), {wine_, program});
    return runChild(args, env, {.dir = {}, .limit = std::chrono::seconds(120)});
  }

  static std::string findWine() {
    for (const char* p : {"/usr/bin/wine", "/usr/lib/wine/wine64"}) {
      if (fs::exists(p)) return p;
    }
    return {};
  }

  std::string wine_ = findWine();
  tarn::base::testing::TestDir dir_;
};

TEST_F(UnderWine, OnceMatchesTheLinuxBuildByteForByte) {
  tarn::testing::SimProcess sim({"--nodes", "12"});
  // Both runs see the same figures.
  sim.setOption("clock=frozen");
  // (--json is left out: it carries the client's own clock.)
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--once", "--url", sim.url()},
        std::vector<std::string>{"--once", "--ascii", "--url", sim.url()}}) {
    SCOPED_TRACE(args.size());
    const ChildResult linux = tarn::testing::runTarn(args);
    ASSERT_EQ(linux.status, 0) << linux.err;
    const ChildResult windows = wine(kWindowsBinary, args);
    EXPECT_EQ(windows.status, 0) << windows.err;
    EXPECT_EQ(windows.err, linux.err);
    EXPECT_EQ(windows.out, linux.out);
  }
}

// With a bundle named, Schannel checks the chain against it instead of
// Windows' store: the CA that signed the site's certificate is trusted,
// another is not. (Wine's Schannel does not check a chain against Windows'
// store at all, so the refusal is shown with the other CA. With a bundle,
// libcurl 7.88's Schannel code matches the host against DNS names only,
// so the site is reached as localhost.)
TEST_F(UnderWine, TrustsTheNamedCAFile) {
  const tarn::testing::PrivateCASite site;
  const ChildResult refused = wine(kWindowsBinary, {"--once", "--url", site.localhostURL(),
                                                    "--ca-file", site.otherCAFile().string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("schannel"));
  const ChildResult trusted = wine(
      kWindowsBinary, {"--once", "--url", site.localhostURL(), "--ca-file", site.caFile().string()});
  EXPECT_EQ(trusted.status, 0) << trusted.err;
  EXPECT_THAT(trusted.out, ::testing::StartsWith("Private CA ("));
}

TEST_F(UnderWine, UpdateInstallsFromTheZipAndRemovesTheOldCopyNextStart) {
  const fs::path bin = dir_.path() / "bin";
  const fs::path dist = dir_.path() / "dist";
  fs::create_directories(bin);
  const fs::path exe = bin / "tarn.exe";
  fs::copy_file(kWindowsBinary, exe);
  // The "new release": the same program with bytes of its own at the end,
  // which Windows ignores, so that it still runs and is told apart.
  const fs::path release = dir_.path() / "new-tarn.exe";
  fs::copy_file(kWindowsBinary, release);
  std::ofstream(release, std::ios::binary | std::ios::app) << "release 9.9.9";
  const ChildResult made = runChild(
      {"/bin/bash", std::string(TARN_SOURCE_DIR) + "/scripts/release.sh", "--binary", release.string(),
       "--version", "9.9.9", "--out", dist.string(), "--os", "windows", "--arch", "amd64"},
      {"PATH=/usr/bin:/bin", "SOURCE_DATE_EPOCH=1700000000", "TMPDIR=" + dir_.path().string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string archiveName = "tarn_9.9.9_windows_amd64.zip";
  const std::string checksums = readFile(dist / "checksums.txt");
  ASSERT_THAT(checksums, HasSubstr("  " + archiveName + "\n"));

  FakeGitea server;
  server.route(Host::api, "/attachments/checksums.txt", Reply{200, checksums, "text/plain", "", {}});
  server.route(Host::api, "/attachments/" + archiveName,
               Reply{200, readFile(dist / archiveName), "application/zip", "", {}});
  server.latest(FakeGitea::releaseJSON(
      "v9.9.9", {{"checksums.txt", server.url(Host::api, "/attachments/checksums.txt")},
                 {archiveName, server.url(Host::api, "/attachments/" + archiveName)}}));

  const ChildResult r = wine(exe.string(), {"update", "--api-url", server.apiURL()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, ::testing::StartsWith("latest:  v9.9.9\ncurrent: " + std::string(tarn::cli::kVersion) +
                                           "\ninstalled update to "));
  EXPECT_THAT(r.out, EndsWith("\\bin\\tarn.exe\nupdated tarn to v9.9.9\n"));
  EXPECT_EQ(readFile(exe), readFile(release));
  EXPECT_EQ(readFile(bin / "tarn.exe.old"), readFile(kWindowsBinary));
  EXPECT_FALSE(fs::exists(bin / "tarn.exe.new"));

  // The new program runs, and its first start removes the old one.
  const ChildResult after = wine(exe.string(), {"version"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_FALSE(fs::exists(bin / "tarn.exe.old"));
}

}  // namespace
