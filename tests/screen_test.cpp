// The dashboard on a real screen: tarn runs against the simulated Komari
// server in a tmux pane of fixed size, and the test reads the pane back.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "komari/client.hpp"
#include "fixed_reply_server.hpp"
#include "screen_fixture.hpp"
#include "sim_process.hpp"
#include "tmux_session.hpp"

namespace {

using namespace std::chrono_literals;
using tarn::testing::TmuxSession;

bool has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

std::string firstRow(const std::string& screen) { return screen.substr(0, screen.find('\n')); }

// The row holding `text`, or the empty text.
std::string rowWith(const std::string& screen, const std::string& text) {
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    if (has(line, text)) return line;
  }
  return {};
}

class Screen : public tarn::testing::ScreenTest {
 protected:
  // The names of the visible nodes, in display order, as the same server reports them.
  static std::vector<std::string> nodeNames(const std::string& url) {
    auto client = tarn::komari::NewClientWithOptions(url, "", 10 * tarn::base::kSecond);
    if (!client) return {};
    const auto ctx = tarn::base::Context::withTimeout(tarn::base::Context::background(), 20s);
    auto snap = client->Snapshot(ctx);
    if (!snap) return {};
    std::vector<std::string> names;
    for (const auto& n : snap->Nodes) names.push_back(n.Name);
    return names;
  }

  // Checks that the pane shows the normal screen again with cursor and wrap on.
  static void expectRestored(const TmuxSession& tmux) {
    EXPECT_EQ(tmux.paneFlag("alternate_on"), "0");
    EXPECT_EQ(tmux.paneFlag("cursor_flag"), "1");
    EXPECT_EQ(tmux.paneFlag("wrap_flag"), "1");
  }
};

TEST_F(Screen, ListLayoutsKeysAndCleanExit) {
  tarn::testing::SimProcess sim({"--nodes", "6"});
  const auto names = nodeNames(sim.url());
  ASSERT_GE(names.size(), 2U);

  TmuxSession tmux(command(sim.url()), 120, 40);
  ASSERT_TRUE(tmux.started());
  // Header on the first row, cards in the body.
  std::string s = tmux.waitFor([&](const std::string& x) { return has(x, names[0]); });
  ASSERT_TRUE(has(s, names[0])) << s;
  EXPECT_TRUE(has(firstRow(s), "tarn")) << s;
  EXPECT_TRUE(has(s, "┌")) << s;
  EXPECT_TRUE(has(s, "online") || has(s, "offline")) << s;
  EXPECT_EQ(tmux.paneFlag("alternate_on"), "1");
  EXPECT_EQ(tmux.paneFlag("cursor_flag"), "0");

  // "m": the table, one row per server, the first one selected.
  tmux.type("m");
  s = tmux.waitFor([](const std::string& x) { return has(x, "Servers ("); });
  ASSERT_TRUE(has(s, "Servers (")) << s;
  EXPECT_TRUE(has(rowWith(s, names[0]), ">")) << s;

  // "j": the selection moves to the second server.
  tmux.type("j");
  s = tmux.waitFor([&](const std::string& x) { return has(rowWith(x, names[1]), ">"); });
  EXPECT_TRUE(has(rowWith(s, names[1]), ">")) << s;
  EXPECT_FALSE(has(rowWith(s, names[0]), ">")) << s;

  // "a": ASCII glyphs only; the rule under the column titles is no longer a box line.
  ASSERT_TRUE(has(s, "─")) << s;
  tmux.type("a");
  s = tmux.waitFor([](const std::string& x) { return !has(x, "─"); });
  EXPECT_FALSE(has(s, "─")) << s;
  EXPECT_TRUE(has(s, "Servers (")) << s;

  // "q": back to the normal screen, exit status 0.
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
  s = tmux.waitFor([](const std::string& x) { return !has(x, "Servers ("); });
  EXPECT_FALSE(has(s, "Servers (")) << s;
  expectRestored(tmux);
}

TEST_F(Screen, InterruptRestoresTheTerminalAndExits130) {
  tarn::testing::SimProcess sim({"--nodes", "6"});
  const auto names = nodeNames(sim.url());
  ASSERT_FALSE(names.empty());
  TmuxSession tmux(command(sim.url()), 120, 40);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText(names[0]));
  const pid_t tarn = tmux.childPid();
  ASSERT_GT(tarn, 0);
  ASSERT_EQ(::kill(tarn, SIGINT), 0);
  EXPECT_EQ(exitStatus(), 130);
  const std::string s = tmux.waitFor([&](const std::string& x) { return !has(x, names[0]); });
  EXPECT_FALSE(has(s, names[0])) << s;
  expectRestored(tmux);
}

TEST_F(Screen, TerminateSignalExits143) {
  tarn::testing::SimProcess sim({"--nodes", "2"});
  TmuxSession tmux(command(sim.url()), 100, 30);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor([](const std::string& x) { return has(firstRow(x), "tarn"); }) != "");
  ASSERT_TRUE(tarn::testing::pollUntil([&] { return tmux.paneFlag("alternate_on") == "1"; }));
  const pid_t tarn = tmux.childPid();
  ASSERT_GT(tarn, 0);
  ASSERT_EQ(::kill(tarn, SIGTERM), 0);
  EXPECT_EQ(exitStatus(), 143);
  expectRestored(tmux);
}

// Ctrl-Z under a wrapper script stops the whole job, so the interactive shell
// gets the terminal back; fg resumes the dashboard, which draws again.
TEST_F(Screen, CtrlZStopsTheJobAndFgResumes) {
  tarn::testing::SimProcess sim({"--nodes", "3"});
  const auto names = nodeNames(sim.url());
  ASSERT_FALSE(names.empty());
  const std::filesystem::path wrapper = dir_ / "wrapper.sh";
  {
    std::ofstream out(wrapper);
    out << "#!/bin/sh\n" << command(sim.url(), "--interval 1h") << "\n";
  }
  TmuxSession tmux(
      "env -i PATH=/usr/bin:/bin TERM=xterm-256color PS1='ready$ ' bash --norc --noprofile -i", 120,
      40);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("ready$")) << tmux.capture();
  tmux.type("sh " + wrapper.string());
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText(names[0])) << tmux.capture();

  tmux.sendKeys("C-z");
  std::string s = tmux.waitFor([](const std::string& x) { return has(x, "Stopped"); });
  ASSERT_TRUE(has(s, "Stopped")) << s;
  EXPECT_TRUE(tarn::testing::pollUntil([&] { return tmux.paneFlag("alternate_on") == "0"; }));

  tmux.type("fg");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tarn::testing::pollUntil([&] { return tmux.paneFlag("alternate_on") == "1"; }));
  s = tmux.waitFor([&](const std::string& x) { return has(x, names[0]); });
  EXPECT_TRUE(has(s, names[0])) << s;
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
}

TEST_F(Screen, TooSmallConsoleShowsTheNotice) {
  tarn::testing::SimProcess sim({"--nodes", "6"});
  TmuxSession tmux(command(sim.url()), 29, 8);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("Window too small.")) << tmux.capture();
  const auto rows = tmux.rows();
  ASSERT_GE(rows.size(), 4U);
  EXPECT_EQ(rows[0], "tarn");
  EXPECT_EQ(rows[1], "Window too small.");
  EXPECT_EQ(rows[2], "Resize to at least 30x8.");
  EXPECT_EQ(rows[3], "q quits.");
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
}

TEST_F(Screen, AKeyOverPlainHTTPEndsTheContextLine) {
  tarn::testing::SimProcess sim({"--nodes", "6", "--api-key", "screen-key"});
  // libcurl takes names under "localhost." to this machine; for the warning
  // such a name is another host.
  const std::string remote = "http://komari.localhost:" + std::to_string(sim.port());
  TmuxSession tmux(command(remote, "--api-key screen-key --sort name"), 120, 30);
  ASSERT_TRUE(tmux.started());
  const std::string s = tmux.waitFor([](const std::string& x) { return has(x, "RPC 2.0"); });
  const std::string context = rowWith(s, "RPC 2.0");
  EXPECT_EQ(context.substr(context.find("SORT")), "SORT name  KEY OVER HTTP") << s;
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
}

// A name with combining marks takes the columns of its letters: the rest of
// its row lines up with the row of the same name written without them; bidi
// controls show as "?".
TEST_F(Screen, MarksTakeNoColumnAndBidiControlsAreCleaned) {
  const std::string status = R"({"online":true,"cpu":12.5,"ram":512,"ram_total":1024,)"
                             R"("disk":10,"disk_total":40,"uptime":3600})";
  tarn::testing::FixedServer server(
      {
          {"common:getNodes",
           R"({"result":{"u1":{"uuid":"u1","name":"Zurich-a","weight":1},)"
           R"("u2":{"uuid":"u2","name":"Zu\u0308rich-b","weight":2},)"
           R"("u3":{"uuid":"u3","name":"evil\u202egnp.exe","weight":3}}})"},
          {"common:getNodesLatestStatus",
           R"({"result":{"u1":)" + status + R"(,"u2":)" + status + R"(,"u3":)" + status + "}}"},
          {"common:getVersion", R"({"result":{"version":"1.4.3","hash":"x"}})"},
          {"rpc.version", R"({"result":"2.0"})"},
          {"common:getMe", R"({"result":{"logged_in":false}})"},
          {"rpc.methods", R"({"result":[]})"},
      },
      "");
  TmuxSession tmux(command(server.url(), "--line"), 140, 20);
  ASSERT_TRUE(tmux.started());
  const std::string s = tmux.waitFor([](const std::string& x) { return has(x, "Zurich-a"); });
  const std::string plain = rowWith(s, "Zurich-a");
  std::string marked = rowWith(s, "rich-b");
  ASSERT_NE(marked.find("Zu\u0308rich-b"), std::string::npos) << s;
  // The same row but for the mark and the last letter of the name; the
  // selection marker of the first row aside.
  marked.erase(marked.find("\u0308"), std::string("\u0308").size());
  std::string want = plain.substr(3);
  want.replace(want.find("Zurich-a"), 8, "Zurich-b");
  EXPECT_EQ(marked.substr(3), want) << s;
  EXPECT_TRUE(has(s, "evil?gnp.exe")) << s;
  EXPECT_FALSE(has(s, "\u202e")) << s;
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
}

TEST_F(Screen, ResizeRedrawsAtOnce) {
  tarn::testing::SimProcess sim({"--nodes", "6"});
  const auto names = nodeNames(sim.url());
  ASSERT_FALSE(names.empty());
  // No refresh and, at 100 columns or more, no marquee: only the size change
  // itself can make tarn draw again.
  TmuxSession tmux(command(sim.url(), "--interval 1h"), 120, 40);
  ASSERT_TRUE(tmux.started());
  std::string s = tmux.waitFor([&](const std::string& x) { return has(x, names[0]); });
  ASSERT_TRUE(has(s, names[0])) << s;
  // The header's last word sits at the right edge; shrinking the window cuts
  // it off until a new frame puts it back inside the narrower row.
  const std::string header = firstRow(s);
  const std::string lastWord = header.substr(header.find_last_of(' ') + 1);
  ASSERT_FALSE(lastWord.empty()) << header;
  tmux.resize(110, 36);
  s = tmux.waitFor(
      [&](const std::string& x) {
        const std::string row = firstRow(x);
        return row.size() >= lastWord.size() &&
               row.compare(row.size() - lastWord.size(), lastWord.size(), lastWord) == 0 &&
               tarn::base::codePointCount(row) <= 109;
      },
      5s);
  const std::string row = firstRow(s);
  EXPECT_TRUE(row.ends_with(lastWord)) << s;
  EXPECT_LE(tarn::base::codePointCount(row), 109U) << s;
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
}

// The bytes of an SGR mouse press of the left button at 0-based `column`
// and `row`, as tmux's send-keys -H takes them.
std::string sgrClick(int column, int row) {
  const std::string report = "\x1b[<0;" + std::to_string(column + 1) + ";" +
                             std::to_string(row + 1) + "M";
  std::string hex;
  for (unsigned char c : report) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", c);
    hex += buf;
  }
  return hex;
}

// The index of the first row holding `text`; -1 for none.
int rowIndex(const std::vector<std::string>& rows, const std::string& text) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (has(rows[i], text)) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(Screen, FilterSortHelpAndMouse) {
  tarn::testing::SimProcess sim({"--nodes", "12"});
  TmuxSession tmux(command(sim.url(), "--line --mouse"), 120, 40);
  ASSERT_TRUE(tmux.started());
  std::string s = tmux.waitFor([](const std::string& x) { return has(x, "bsd-edge"); });
  ASSERT_TRUE(has(s, "web-01")) << s;
  // The mouse was asked for in SGR mode.
  EXPECT_EQ(tmux.paneFlag("mouse_sgr_flag"), "1");
  EXPECT_EQ(tmux.paneFlag("mouse_standard_flag"), "1");

  // "/" opens the prompt in the footer; the list narrows as one types.
  tmux.type("/");
  ASSERT_TRUE(tmux.waitForText(" /_")) << tmux.capture();
  tmux.type("edge");
  s = tmux.waitFor([](const std::string& x) { return has(x, "FILTER edge  MATCH 3/10"); });
  ASSERT_TRUE(has(s, "FILTER edge  MATCH 3/10")) << s;
  EXPECT_TRUE(has(s, " /edge_")) << s;
  EXPECT_TRUE(has(s, "bsd-edge")) << s;
  EXPECT_FALSE(has(s, "web-01")) << s;
  // Enter keeps it; Esc then clears it.
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("q quit")) << tmux.capture();
  EXPECT_TRUE(has(tmux.capture(), "FILTER edge")) << tmux.capture();
  tmux.sendKeys("Escape");
  s = tmux.waitFor([](const std::string& x) { return !has(x, "FILTER"); });
  EXPECT_TRUE(has(s, "web-01")) << s;

  // "s" sorts by name, "S" turns it round.
  tmux.type("s");
  s = tmux.waitFor([](const std::string& x) { return has(x, "SORT name"); });
  ASSERT_TRUE(has(s, "SORT name")) << s;
  tmux.type("S");
  ASSERT_TRUE(tmux.waitForText("SORT name rev")) << tmux.capture();
  auto rows = tmux.rows();
  const int first = rowIndex(rows, "香港-边缘节点-03");
  const int later = rowIndex(rows, "bsd-edge");
  ASSERT_GE(first, 0);
  EXPECT_GT(later, first) << tmux.capture();

  // "?" shows the key card over the body; any key closes it.
  tmux.type("?");
  s = tmux.waitFor([](const std::string& x) { return has(x, " Keys "); });
  ASSERT_TRUE(has(s, "show these keys")) << s;
  tmux.type("q");  // closes the card only
  s = tmux.waitFor([](const std::string& x) { return !has(x, " Keys "); });
  EXPECT_TRUE(has(s, "SORT name rev")) << s;

  // The selection stayed on bsd-edge, the first match of the filter. A
  // click on another row selects that one; a second click opens its detail.
  rows = tmux.rows();
  EXPECT_TRUE(has(rowWith(tmux.capture(), "bsd-edge"), ">")) << tmux.capture();
  const int row = rowIndex(rows, "web-01");
  ASSERT_GE(row, 0) << tmux.capture();
  tmux.sendKeys("-H " + sgrClick(10, row));
  s = tmux.waitFor([](const std::string& x) { return has(rowWith(x, "web-01"), ">"); });
  ASSERT_TRUE(has(rowWith(s, "web-01"), ">")) << s;
  EXPECT_FALSE(has(s, "VIEW detail")) << s;
  tmux.sendKeys("-H " + sgrClick(10, row));
  s = tmux.waitFor([](const std::string& x) { return has(x, "VIEW detail"); });
  ASSERT_TRUE(has(s, "VIEW detail")) << s;
  EXPECT_TRUE(has(s, "web-01")) << s;
  // A click on a tab switches to it.
  rows = tmux.rows();
  const int tabs = rowIndex(rows, " 1 overview ");
  ASSERT_GE(tabs, 0) << tmux.capture();
  tmux.sendKeys("-H " + sgrClick(static_cast<int>(rows[tabs].find("5 meta")), tabs));
  ASSERT_TRUE(tmux.waitForText("Identity")) << tmux.capture();

  tmux.type("q");
  ASSERT_TRUE(tmux.waitForText("VIEW list")) << tmux.capture();
  tmux.type("q");
  EXPECT_EQ(exitStatus(), 0);
  expectRestored(tmux);
  EXPECT_EQ(tmux.paneFlag("mouse_sgr_flag"), "0");
  EXPECT_EQ(tmux.paneFlag("mouse_standard_flag"), "0");
}

}  // namespace
