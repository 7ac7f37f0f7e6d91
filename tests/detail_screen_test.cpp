// The detail layer on a real screen: tarn runs in a private tmux server
// against the simulated Komari server; the test opens a node, steps through
// the five tabs and two windows and goes back to the list.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "komari/client.hpp"
#include "screen_fixture.hpp"
#include "sim_process.hpp"
#include "tmux_session.hpp"

namespace {

using namespace std::chrono_literals;
using tarn::testing::TmuxSession;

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

class DetailScreen : public tarn::testing::ScreenTest {
 protected:
  // tarn without colours, in the sheet layout.
  std::string tarnCommand(const std::string& url) const { return command(url, "--no-color --sheet"); }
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

  TmuxSession tmux(tarnCommand(sim.url()), 120, 60);
  ASSERT_TRUE(tmux.started());

  // The list comes up with the first node.
  std::string s = tmux.waitFor([&](const std::string& x) { return has(x, first.Name); });
  ASSERT_TRUE(has(s, first.Name)) << s;

  // Enter opens it on the overview tab in the realtime window.
  tmux.sendKeys("Enter");
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[1 overview]", "[realtime]", "Health", "Resources", "Network", "Placement"});
  });
  ASSERT_TRUE(has(s, "[1 overview]")) << s;
  EXPECT_TRUE(hasAll(s, {"Health", "Resources", "Network", "Placement"})) << s;
  EXPECT_TRUE(has(s, " " + first.Name + "  ")) << s;

  // Tab goes to the node tab.
  tmux.sendKeys("Tab");
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[2 node]", "System", "Hardware", "Live Load"});
  });
  EXPECT_TRUE(hasAll(s, {"[2 node]", "System", "Hardware", "Live Load"})) << s;

  // 3: the history tab charts the recent statuses in the realtime window.
  tmux.type("3");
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
    tmux.type("]");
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
  tmux.type("4");
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[4 ping]", "Realtime Ping", "History Ping"});
  });
  EXPECT_TRUE(hasAll(s, {"[4 ping]", "Realtime Ping", "History Ping"})) << s;
  tmux.type("5");
  s = tmux.waitFor([](const std::string& x) {
    return hasAll(x, {"[5 meta]", "Identity", "Komari", "Site", "Detail Cache"});
  });
  EXPECT_TRUE(hasAll(s, {"[5 meta]", "Identity", "Komari", "Site", "Detail Cache"})) << s;
  EXPECT_TRUE(has(s, " UUID    " + first.UUID)) << s;

  // q returns to the list.
  tmux.type("q");
  s = tmux.waitFor([&](const std::string& x) {
    return !has(x, "[5 meta]") && !has(x, "Detail Cache") && has(x, first.Name);
  });
  EXPECT_FALSE(has(s, "[5 meta]")) << s;
  EXPECT_FALSE(has(s, "Detail Cache")) << s;
  EXPECT_TRUE(has(s, first.Name)) << s;
  // A second q ends the program normally.
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
}

// The key card covers its own cells and a one-column margin: the section
// cards beside it and behind its rows stay on the screen.
TEST_F(DetailScreen, KeyCardLeavesTheRestOfItsRows) {
  tarn::testing::SimProcess sim({"--nodes", "12"});
  TmuxSession tmux(tarnCommand(sim.url()), 200, 50);
  ASSERT_TRUE(tmux.started());
  std::string s = tmux.waitFor([](const std::string& x) { return has(x, "web-01"); });
  ASSERT_TRUE(has(s, "web-01")) << s;
  tmux.sendKeys("Enter");
  const std::vector<std::string> sections{"Health", "Resources", "Network", "Placement",
                                          "Traffic Limit"};
  s = tmux.waitFor([&](const std::string& x) { return hasAll(x, sections); });
  ASSERT_TRUE(hasAll(s, sections)) << s;

  tmux.type("?");
  s = tmux.waitFor([](const std::string& x) { return has(x, "show these keys"); });
  ASSERT_TRUE(has(s, "show these keys")) << s;
  EXPECT_TRUE(hasAll(s, sections)) << s;
  // Left of the card's first key line and right of its title the rows still
  // show the section cards' borders.
  std::string keysRow, firstKeyRow;
  for (const std::string& row : tmux.rows()) {
    if (has(row, "┌ Keys ")) keysRow = row;
    if (has(row, "Esc, b, q")) firstKeyRow = row;
  }
  ASSERT_FALSE(keysRow.empty()) << s;
  ASSERT_FALSE(firstKeyRow.empty()) << s;
  const std::string beside = firstKeyRow.substr(0, firstKeyRow.find("│  Esc, b, q"));
  EXPECT_NE(beside.find_first_not_of(' '), std::string::npos) << s;
  const std::string after = keysRow.substr(keysRow.find("┐") + std::string("┐").size());
  EXPECT_NE(after.find("┘"), std::string::npos) << s;
}

}  // namespace
