// The settings file under concurrent use, with the real binary: two
// `tarn config set` at once both land, and `tarn config show` never catches
// a file half written.
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"

namespace {

namespace fs = std::filesystem;
using tarn::testing::ChildResult;
using tarn::testing::runChild;
using ::testing::HasSubstr;

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarn-config-race-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    path_ = root_ + "/tarn/config.json";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs tarn with the settings file under the test's folder; never throws,
  // so that it can run on a thread of its own.
  ChildResult tarn(std::vector<std::string> args) const {
    args.insert(args.begin(), TARN_BINARY);
    try {
      return runChild(args, {"HOME=" + root_, "PATH=/usr/bin:/bin", "TARN_CONFIG=" + path_});
    } catch (const std::exception& e) {
      return ChildResult{-1, "", e.what()};
    }
  }

  std::string file() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root_;
  std::string path_;
};

TEST_F(ConfigFile, TwoWritersAtOnceLoseNoUpdate) {
  for (int round = 1; round <= 40; ++round) {
    const std::string n = std::to_string(round);
    ChildResult url;
    ChildResult interval;
    std::thread a([&] { url = tarn({"config", "set", "url", "https://r" + n + ".example.com"}); });
    std::thread b([&] { interval = tarn({"config", "set", "interval", n + "s"}); });
    a.join();
    b.join();
    ASSERT_EQ(url.status, 0) << url.err;
    ASSERT_EQ(interval.status, 0) << interval.err;
    const std::string text = file();
    ASSERT_THAT(text, HasSubstr("\"url\": \"https://r" + n + ".example.com\"")) << "round " << n;
    ASSERT_THAT(text, HasSubstr("\"interval\": \"" + n + "s\"")) << "round " << n;
  }
}

TEST_F(ConfigFile, AReaderSeesTheOldFileOrTheNew) {
  ASSERT_EQ(tarn({"config", "init"}).status, 0);
  std::atomic<bool> writing = true;
  ChildResult lastWrite;
  std::thread writer([&] {
    for (int i = 1; i <= 60; ++i) {
      lastWrite = tarn({"config", "set", "url", "https://w" + std::to_string(i) + ".example.com"});
      if (lastWrite.status != 0) break;
    }
    writing = false;
  });
  int shows = 0;
  int failed = 0;
  while (writing || shows == 0) {
    const ChildResult shown = tarn({"config", "show"});
    ++shows;
    if (shown.status != 0 || shown.out.find("\"mode\": \"sheet\"") == std::string::npos) {
      ADD_FAILURE() << "show " << shows << ": " << shown.out << shown.err;
      if (++failed == 3) break;
    }
  }
  writer.join();
  EXPECT_EQ(lastWrite.status, 0) << lastWrite.err;
  EXPECT_THAT(file(), HasSubstr("https://w60.example.com"));
}

TEST_F(ConfigFile, WritingASecretMakesTheFilePrivate) {
  const struct {
    const char* name;
    unsigned before;              // the mode the file had
    std::vector<std::string> set;  // key and value
    unsigned want;
  } cases[] = {
      {"the API key", 0644, {"api-key", "k-123"}, 0600},
      {"headers", 0644, {"headers", R"({"X-Proxy-Token":"t-123"})"}, 0600},
      {"a URL with a password", 0644, {"url", "https://ops:pa55@k.example.com"}, 0600},
      {"group-readable", 0640, {"api-key", "k-123"}, 0600},
      {"a setting without a secret", 0644, {"interval", "7s"}, 0644},
      {"a URL without user information", 0664, {"url", "https://k.example.com/a@b"}, 0664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ + "/tarn");
    ASSERT_EQ(tarn({"config", "init"}).status, 0);
    fs::permissions(path_, static_cast<fs::perms>(c.before));
    const ChildResult r = tarn({"config", "set", c.set[0], c.set[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(static_cast<unsigned>(fs::status(path_).permissions()), c.want);
  }
  // A file that holds a key and was opened up by hand is made private again
  // when another setting changes.
  ASSERT_EQ(tarn({"config", "set", "api-key", "k-123"}).status, 0);
  fs::permissions(path_, static_cast<fs::perms>(0644));
  ASSERT_EQ(tarn({"config", "set", "interval", "9s"}).status, 0);
  EXPECT_EQ(static_cast<unsigned>(fs::status(path_).permissions()), 0600U);
}

}  // namespace
