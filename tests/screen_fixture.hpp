// A fixture for tests that run tarn in a tmux pane: a private home folder,
// the pane's command line, and tarn's exit status once the pane's shell has
// written it. Tests are skipped where tmux is not installed.
//
// Header-only, like the other test helpers here.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "tmux_session.hpp"

namespace tarn::testing {

/// Base fixture for the screen tests.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string templ = (std::filesystem::temp_directory_path() / "tarn-screen-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  /// The pane's command: tarn with an empty home and no settings from the
  /// environment, given `--url url` and then `extra`, followed by its exit
  /// status written to a file. `env` ("NAME=value ...", quoted for the
  /// shell) is added to tarn's environment, and replaces a variable set here.
  std::string command(const std::string& url, const std::string& extra = "",
                      const std::string& env = "") const {
    const std::string home = dir_.string();
    return "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color HOME=" + shellQuote(home) +
           " XDG_CONFIG_HOME=" + shellQuote(home) + " " + env + " " + shellQuote(TARN_BINARY) +
           " --url " + shellQuote(url) + " " + extra + "; echo EXIT=$? > " +
           shellQuote((dir_ / "exit").string());
  }

  /// tarn's exit status once the pane's shell has written it; empty when it
  /// has not within 15 seconds.
  std::optional<int> exitStatus() const {
    std::optional<int> status;
    pollUntil(
        [&] {
          std::ifstream in(dir_ / "exit");
          std::string line;
          if (!std::getline(in, line) || line.rfind("EXIT=", 0) != 0) return false;
          status = std::stoi(line.substr(5));
          return true;
        },
        std::chrono::seconds(15));
    return status;
  }

  /// The private home folder.
  std::filesystem::path dir_;
};

}  // namespace tarn::testing
