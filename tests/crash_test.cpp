// Running out of memory, and crashing: what the user is told, and what is
// left behind. Memory runs out through a library preloaded into tarn
// (preload/out_of_memory.cpp), where a reply has just been read; crashes
// are a SIGABRT sent to the dashboard.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "raw_reply_server.hpp"
#include "run_tarn.hpp"
#include "screen_fixture.hpp"
#include "sim_process.hpp"
#include "tmux_session.hpp"

namespace {

using tarn::testing::ChildResult;
using tarn::testing::RawReplyServer;
using tarn::testing::runTarn;
using tarn::testing::shellQuote;
using tarn::testing::TmuxSession;

const std::string kPreload = TARN_OOM_PRELOAD;

// Replies that end with the connection, as the preloaded library wants.
std::string closingReply() {
  return RawReplyServer::reply(200, "Content-Type: application/json\r\n",
                               R"({"jsonrpc":"2.0","id":1,"result":{}})");
}

// Out of memory once ended tarn with an uncaught std::bad_alloc (status 134),
// and the check without the UNKNOWN line a monitoring system reads.
TEST(OutOfMemory, TheOneShotCommandsSaySo) {
  if (kPreload.empty()) GTEST_SKIP() << "the sanitizers' allocators leave the preload no say";
  const RawReplyServer server(closingReply());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"summary", {"--once"}, 1, "", "tarn: out of memory\n"},
      {"JSON", {"--once", "--json"}, 1, "", "tarn: out of memory\n"},
      {"check", {"check"}, 3, "KOMARI UNKNOWN - out of memory\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--url", server.url()});
    const ChildResult r = runTarn(args, {"LD_PRELOAD=" + kPreload});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

class CrashScreen : public tarn::testing::ScreenTest {};

// In the dashboard it is the error of the refresh that met it, and the
// dashboard goes on.
TEST_F(CrashScreen, OutOfMemoryIsTheDashboardsErrorLine) {
  if (kPreload.empty()) GTEST_SKIP() << "the sanitizers' allocators leave the preload no say";
  const RawReplyServer server(closingReply());
  TmuxSession tmux(command(server.url(), "", "LD_PRELOAD=" + shellQuote(kPreload)), 100, 30);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("ERROR out of memory")) << tmux.capture();
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
  EXPECT_EQ(tmux.paneFlag("alternate_on"), "0");
}

// The core files in `dir`.
std::vector<std::filesystem::path> coreFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with("core")) out.push_back(e.path());
  }
  return out;
}

// A core dump of a run with an API key held the key ten times over.
TEST_F(CrashScreen, NoCoreDumpWhileAKeyOrHeaderIsHeld) {
  std::ifstream patternFile("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(patternFile, pattern);
  if (pattern.empty() || pattern.front() == '|' || pattern.find('/') != std::string::npos) {
    GTEST_SKIP() << "core files do not go to the crashed program's folder here: " << pattern;
  }
  tarn::testing::SimProcess sim({"--nodes", "2"});
  const std::filesystem::path work = dir_ / "work";
  const std::filesystem::path settings = dir_ / "tarn" / "config.json";
  struct Case {
    const char* name;
    std::string flags;
    std::string env;
    std::string settings;  // the settings file's text, none when empty
    bool core;
  };
  const Case cases[] = {
      // Without a secret a crash leaves its core file as usual: the system
      // here writes them, so the cases below can tell.
      {"no secret", "", "", "", true},
      {"--api-key", "--api-key k-0123456789", "", "", false},
      {"--header", "--header 'X-Token: t-0123456789'", "", "", false},
      {"TARN_API_KEY", "", "TARN_API_KEY=k-0123456789", "", false},
      {"settings key", "", "", R"({"api_key":"k-0123456789"})", false},
      {"settings header", "", "", R"({"headers":{"X-Token":"t-0123456789"}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::filesystem::remove(dir_ / "exit");
    std::filesystem::remove(settings);
    if (!c.settings.empty()) {
      std::filesystem::create_directories(settings.parent_path());
      std::ofstream(settings) << c.settings;
    }
    TmuxSession tmux("ulimit -c unlimited; cd " + shellQuote(work.string()) + " && " +
                         command(sim.url(), c.flags, c.env),
                     100, 30);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tarn::testing::pollUntil([&] { return tmux.paneFlag("alternate_on") == "1"; }));
    const pid_t tarn = tmux.childPid();
    ASSERT_GT(tarn, 0);
    ASSERT_EQ(::kill(tarn, SIGABRT), 0);
    ASSERT_EQ(exitStatus(), 128 + SIGABRT);
    const bool core = !coreFiles(work).empty();
    if (c.core && !core) GTEST_SKIP() << "no core file is written here, even without a secret";
    EXPECT_EQ(core, c.core);
  }
}

}  // namespace
