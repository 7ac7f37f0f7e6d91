// The detail layer on a real screen: tarn runs in a private tmux server
// against the simulated Komari server; the test opens a node, steps through
// the five tabs and two windows and goes back to the list.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "komari/client.hpp"
#include "sim_process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Quotes `s` for /bin/sh.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a shell command and returns its standard output, or nothing when it fails.
std::optional<std::string> run(const std::string& cmd) {
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (status != 0) return std::nullopt;
  return out;
}

// One tmux server on a private socket with one session; the server is killed
// when the object goes away.
class Tmux {
 public:
  Tmux(const std::string& command, int width, int height)
      : socket_("tarn-detail-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {
    started_ = run(tmux() + " new-session -d -s main -x " + std::to_string(width) + " -y " +
                   std::to_string(height) + " " + shellQuote(command))
                   .has_value();
  }
  ~Tmux() { run(tmux() + " kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool started() const { return started_; }

  // Sends keys as tmux names them ("Enter", "Tab") or, with `literal`, as text.
  void send(const std::string& keys, bool literal = false) const {
    run(tmux() + " send-keys -t main " + (literal ? "-l " : "") + shellQuote(keys));
  }

  // The visible screen as text, one line per row.
  std::string screen() const {
    return run(tmux() + " capture-pane -p -t main 2>/dev/null").value_or("");
  }

  bool alive() const { return run(tmux() + " has-session -t main 2>/dev/null").has_value(); }

  // Polls the screen until `ok` holds or 15 seconds pass; returns the last screen.
  std::string waitFor(const std::function<bool(const std::string&)>& ok) const {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      last = screen();
      if (ok(last)) return last;
      std::this_thread::sleep_for(50ms);
    }
    return last;
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  std::string socket_;
  bool started_ = false;
};

bool has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

bool hasAll(const std::string& screen, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    if (!has(screen, t)) return false;
  }
  return true;
}

// The first number after `label` on the screen, or -1.
long numberAfter(const std::string& screen, const std::string& label) {
  const auto at = screen.find(label);
  if (at == std::string::npos) return -1;
  return std::strtol(screen.c_str() + at + label.size(), nullptr, 10);
}

const std::vector<std::string> kChartTitles{"CPU Chart",    "RAM Chart",         "Disk Chart",
                                            "Net Out Chart", "Net In Chart",     "Connections Chart",
                                            "Process Chart"};

class DetailScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!run("command -v tmux >/dev/null 2>&1")) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() /
           ("tarn-detail-screen-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // The shell command that starts tarn in the dashboard against `url`.
  std::string tarnCommand(const std::string& url) const {
    const std::string home = dir_.string();
    return "env -u NO_COLOR -u TARN_URL -u TARN_API_KEY HOME=" + shellQuote(home) +
           " XDG_CONFIG_HOME=" + shellQuote(home) +
           " TARN_CONFIG=" + shellQuote((dir_ / "config.json").string()) + " TERM=xterm " +
           shellQuote(TARN_BINARY) + " --url " + shellQuote(url) + " --no-color --sheet";
  }

  fs::path dir_;
};

TEST_F(DetailScreen, OpensANodeStepsThroughTabsAndWindowsAndGoesBack) {
  tarn::testing::SimProcess sim({"--nodes", "6"});

  // What the screen must show, read from the same simulator.
  auto client = tarn::komari::NewClientWithOptions(sim.url(), "", 10 * tarn::base::kSecond);
  ASSERT_TRUE(client.has_value()) << client.error().message;
  const auto ctx = tarn::base::Context::withTimeout(tarn::base::Context::background(), 20s);
  const auto snap = client->Snapshot(ctx);
  ASSERT_TRUE(snap.has_value()) << snap.error().message;
  ASSERT_FALSE(snap->Nodes.empty());
  const tarn::komari::Node& first = snap->Nodes.front();

  Tmux tmux(tarnCommand(sim.url()), 120, 60);
  ASSERT_TRUE(tmux.started());

  // The list comes up with the first node.
  std::string s = tmux.waitFor([&](const std::string& x) { return has(x, first.Name); });
  ASSERT_TRUE(has(s, first.Name)) << s;

  // Enter opens it on the overview tab in the realtime window.
  tmux.send("Enter");
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[1 overview]", "[realtime]", "Health", "Resources", "Network", "Placement"});
  });
  ASSERT_TRUE(has(s, "[1 overview]")) << s;
  EXPECT_TRUE(hasAll(s, {"Health", "Resources", "Network", "Placement"})) << s;
  EXPECT_TRUE(has(s, " " + first.Name + "  ")) << s;

  // Tab goes to the node tab.
  tmux.send("Tab");
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[2 node]", "System", "Hardware", "Live Load"});
  });
  EXPECT_TRUE(hasAll(s, {"[2 node]", "System", "Hardware", "Live Load"})) << s;

  // 3: the history tab charts the recent statuses in the realtime window.
  tmux.send("3", true);
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[3 history]", "Realtime Load", "Window"}) && has(x, "recent ") &&
           numberAfter(x, "Records load 0 recent ") > 0;
  });
  ASSERT_TRUE(hasAll(s, {"[3 history]", "Realtime Load"})) << s;
  EXPECT_TRUE(hasAll(s, kChartTitles)) << s;
  const long recent = numberAfter(s, "Records load 0 recent ");
  const long realtimeSamples = numberAfter(s, " Samples ");
  EXPECT_GT(recent, 0) << s;
  // The live status is added unless the last recent one is the same report.
  EXPECT_TRUE(realtimeSamples == recent || realtimeSamples == recent + 1) << s;

  // "]" moves to the 4h window: the charts come from the load records.
  const auto expectWindow = [&](const std::string& name, int hours, int maxCount) {
    tmux.send("]", true);
    const std::string marker = "[" + name + "]";
    const std::string got = tmux.waitFor([&](const std::string& x) {
      return has(x, marker) && has(x, "History Load") && numberAfter(x, "Records load ") > 0;
    });
    ASSERT_TRUE(has(got, marker)) << got;
    ASSERT_TRUE(has(got, "History Load")) << got;
    EXPECT_TRUE(hasAll(got, kChartTitles)) << got;
    const long load = numberAfter(got, "Records load ");
    EXPECT_EQ(numberAfter(got, " Samples "), load) << got;
    const auto records = client->LoadRecords(ctx, first.UUID, hours, "all", maxCount);
    ASSERT_TRUE(records.has_value()) << records.error().message;
    // The simulator's buckets move on with the clock, by one at most between the two reads.
    EXPECT_LE(std::labs(load - static_cast<long>(records->Records.size())), 1L)
        << got << "\nsimulator: " << records->Records.size();
  };
  expectWindow("4h", 4, 480);
  expectWindow("1d", 24, 720);

  // 4 and 5: the ping and meta tabs.
  tmux.send("4", true);
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[4 ping]", "Realtime Ping", "History Ping"});
  });
  EXPECT_TRUE(hasAll(s, {"[4 ping]", "Realtime Ping", "History Ping"})) << s;
  tmux.send("5", true);
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[5 meta]", "Identity", "Komari", "Site", "Detail Cache"});
  });
  EXPECT_TRUE(hasAll(s, {"[5 meta]", "Identity", "Komari", "Site", "Detail Cache"})) << s;
  EXPECT_TRUE(has(s, " UUID    " + first.UUID)) << s;

  // q returns to the list; a second q ends the program.
  tmux.send("q", true);
  s = tmux.waitFor([&](const std::string& x) {
    return !has(x, "[5 meta]") && !has(x, "Detail Cache") && has(x, first.Name);
  });
  EXPECT_FALSE(has(s, "[5 meta]")) << s;
  EXPECT_FALSE(has(s, "Detail Cache")) << s;
  EXPECT_TRUE(has(s, first.Name)) << s;
  EXPECT_TRUE(tmux.alive());
  tmux.send("q", true);
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (tmux.alive() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(tmux.alive());
}

}  // namespace
