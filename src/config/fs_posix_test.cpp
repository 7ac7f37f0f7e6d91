/*
 * Runs writeFilePrivate and readFile against real files, links, a FIFO and a device, with a
 * temporary folder that the fixture makes before each test and deletes after it. Tests of writing
 * look at the content, the permission bits and the names left in the folder, where a forgotten
 * temporary file would show. Tests of failures compare whole messages, including the system's own
 * error texts.
 */
#include "config/fs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::config {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using base::testing::fileMode;
using base::testing::fileNames;
using base::testing::writeFile;
using ::testing::UnorderedElementsAre;

// A fresh folder per test.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarn-fs-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable string, and dir_ is taken from
    // it afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(SettingsFile, ReplacesTheFileAndKeepsItsPermissions) {
  const std::string path = at("config.json");
  ASSERT_TRUE(writeFilePrivate(path, "first\n").has_value());
  EXPECT_EQ(base::testing::readFile(path), "first\n");
  EXPECT_EQ(fileMode(path), 0600U);
  // 0640 differs from the 0600 of a new file, so the later check shows that the mode came from the
  // file being replaced.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(writeFilePrivate(path, "second\n").has_value());
  EXPECT_EQ(base::testing::readFile(path), "second\n");
  EXPECT_EQ(fileMode(path), 0640U);
  EXPECT_THAT(fileNames(dir_), ElementsAre("config.json")) << "no temporary file is left";
}

TEST_F(SettingsFile, AFullDiskLeavesTheOldFile) {
  const std::string path = at("config.json");
  const std::string old = "{\"url\": \"https://old.example.com\", \"api_key\": \"k\"}\n";
  writeFile(path, old);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The size limit and the ignored signal apply to a whole process, so a child takes them and the
  // test runner is unaffected. The child sends its result through the pipe, as a failed check
  // there would not reach the parent.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child has to leave by _exit: returning would run TearDown and delete the folder that the
  // parent still looks at.
  if (pid == 0) {
    // No file may grow past 16 bytes in the child, as on a disk that is all
    // but full; the write then fails with EFBIG instead of a signal.
    ::signal(SIGXFSZ, SIG_IGN);
    // The first write stores 16 of the 4096 bytes; writeFilePrivate then tries the remaining 4080
    // and gets the error, so its loop over partial writes is exercised too.
    const rlimit small{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto written = writeFilePrivate(path, std::string(4096, 'x'));
    const std::string report = written ? "written" : written.error().message;
    (void)!::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buf[256];
  // read returns 0 once no process holds the write end, which is why the parent closed its own
  // copy first.
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(report, "write " + path + ": file too large");
  EXPECT_EQ(base::testing::readFile(path), old);
  EXPECT_THAT(fileNames(dir_), ElementsAre("config.json")) << "no temporary file is left";
}

TEST_F(SettingsFile, ALinkStaysALink) {
  // Dotfile managers keep the settings file elsewhere and link to it.
  writeFile(at("dotfiles/tarn.json"), "old\n");
  ASSERT_EQ(::chmod(at("dotfiles/tarn.json").c_str(), 0640), 0);
  fs::create_directories(at("config/tarn"));
  // A relative target counts from the folder of the link, so the two ".." lead from config/tarn
  // back to the test's folder.
  fs::create_symlink("../../dotfiles/tarn.json", at("config/tarn/config.json"));
  // A chain of two links, the second absolute, to a file that is not there yet.
  fs::create_symlink(at("chain-2"), at("chain-1"));
  fs::create_symlink("dotfiles/new.json", at("chain-2"));

  const struct {
    std::string link;
    std::string target;
    unsigned mode;
  } cases[] = {
      {at("config/tarn/config.json"), at("dotfiles/tarn.json"), 0640},
      {at("chain-1"), at("dotfiles/new.json"), 0600},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFilePrivate(c.link, "new\n").has_value()) << c.link;
    EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
    EXPECT_EQ(base::testing::readFile(c.target), "new\n") << c.link;
    EXPECT_EQ(fileMode(c.target), c.mode) << c.link;
  }
  EXPECT_EQ(fs::read_symlink(at("config/tarn/config.json")), "../../dotfiles/tarn.json");
  // The temporary file is made beside the target, not beside the link, so both folders are checked
  // for leftovers.
  EXPECT_THAT(fileNames(at("dotfiles")), UnorderedElementsAre("tarn.json", "new.json"));
  EXPECT_THAT(fileNames(at("config/tarn")), ElementsAre("config.json"));
}

TEST_F(SettingsFile, ALoopOfLinksIsAnError) {
  // resolveLinks goes a, b, a, b and gives up after 40 steps; the message names the path it was
  // given, not the link it stopped at.
  fs::create_symlink("b", at("a"));
  fs::create_symlink("a", at("b"));
  const auto written = writeFilePrivate(at("a"), "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, "readlink " + at("a") + ": too many levels of symbolic links");
}

TEST_F(SettingsFile, ReadsOnlyRegularFilesOfBoundedSize) {
  const std::string fifo = at("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One byte over the limit: readFile takes 128 blocks of 8192 bytes, exactly 1048576, and refuses
  // at the next byte. The file `limit` ends right there and is read whole.
  writeFile(at("big"), std::string(kMaxSettingsFile + 1, ' '));
  writeFile(at("limit"), std::string(kMaxSettingsFile, ' '));
  const struct {
    std::string path;
    std::string error;  // empty: read whole
  } cases[] = {
      // A FIFO without a writer would block, /dev/zero would never end.
      {fifo, "read " + fifo + ": not a regular file"},
      {"/dev/zero", "read /dev/zero: not a regular file"},
      {at("big"), "read " + at("big") + ": file larger than 1 MiB"},
      {dir_, "read " + dir_ + ": is a directory"},
      {at("limit"), ""},
  };
  for (const auto& c : cases) {
    const ReadResult got = readFile(c.path);
    if (c.error.empty()) {
      EXPECT_TRUE(got.status.has_value()) << c.path << ": " << got.status.error().message;
      EXPECT_EQ(got.data.size(), kMaxSettingsFile) << c.path;
    } else {
      ASSERT_FALSE(got.status.has_value()) << c.path;
      EXPECT_EQ(got.status.error().message, c.error);
      // Data read before the limit was passed must not be handed out along with the error.
      EXPECT_TRUE(got.data.empty()) << c.path;
    }
  }
}

}  // namespace
}  // namespace tarn::config
