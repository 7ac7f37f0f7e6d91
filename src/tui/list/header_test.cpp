/*
 * Checks the header and footer text of the server list exactly, down to blanks and escape
 * sequences. Most tests take a small fixed site from readyApp, change a few fields and compare
 * lines picked by index from headerLines: 0 title, 1 counts, 2 traffic, 3 context. Colour is off
 * unless a test turns it on, so plain text can be compared directly. Tests that change the sort or
 * the filter call updateView before they render, because the shown rows feed the match count and
 * the node chip. The helpers for labels, chips, alignment and body filling are tested on their own
 * as well.
 */
#include "tui/list/header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/list/list_testing.hpp"
#include "tui/draw/text.hpp"
#include "tui/state/view.hpp"

namespace tarn::tui::list {

using namespace tui::draw;
using namespace tui::state;

namespace {

using listtest::pad;

// A site after one good fetch: 2 of 3 nodes online in two regions.
App readyApp() {
  // Set before anything is formatted, so that the expected clock text 01:02:03 does not depend on
  // the time zone of the machine.
  listtest::useUTC();
  App app = listtest::fleetApp(3);
  app.snapshot.Online = 2;
  app.snapshot.RegionList = {"DE", "US"};
  app.snapshot.Public.SiteName = "Lab";
  app.snapshot.Me.LoggedIn = true;
  app.snapshot.Me.Username = "ops";
  app.snapshot.FetchedAt = listtest::at(2026, 7, 17, 1, 2, 3);
  // The amounts sit on both sides of the unit steps: 1536 is 1.5 * 1024 and prints as 1.50KiB,
  // 10485760 is 10 * 1024 * 1024 and prints as 10.0MiB, 1023 is still plain bytes, and 2048 is
  // 2.00KiB.
  app.snapshot.TotalUp = 1536;
  app.snapshot.TotalDown = 10485760;
  app.snapshot.SpeedUp = 1023;
  app.snapshot.SpeedDown = 2048;
  app.snapshot.Version.Version = "1.1.0";
  app.snapshot.RPCVersion = "2.0";
  return app;
}

// An App that has not fetched anything: apart from the style, all fields keep their defaults. The
// first Style value is ASCII, the second NoColor.
App startApp(bool noColor) {
  listtest::useUTC();
  App app;
  app.style = Style{false, noColor};
  return app;
}

// The title is built from its column counts: " tarn  Komari TUI" takes 17 and "guest  LOADING "
// takes 15, which leaves 48 blanks at width 80. Values not known yet show as "-".
TEST(HeaderLines, FirstFrameBeforeAnyData) {
  const App app = startApp(true);
  const std::vector<std::string> want{
      " tarn  Komari TUI" + std::string(80 - 17 - 15, ' ') + "guest  LOADING ",
      pad("ONLINE 0/0  REGIONS 0  UPDATED -", 80),
      pad("TRAFFIC ↑ 0B  ↓ 0B  SPEED ↑ 0B/s  ↓ 0B/s", 80),
      pad("VIEW list  MODE sheet/utf8  KOMARI -  RPC -", 80),
  };
  EXPECT_EQ(headerLines(app, 80), want);
}

// The same first frame with colour on. Labels are dim and values plain, except 0/0, which is dim
// because no server is registered.
TEST(HeaderLines, FirstFrameInColour) {
  const App app = startApp(false);
  const std::string dimmed = "\x1b[2m";
  const std::string reset = "\x1b[0m";
  const std::string counts = dimmed + "ONLINE" + reset + " " + dimmed + "0/0" + reset + "  " +
                             dimmed + "REGIONS" + reset + " 0  " + dimmed + "UPDATED" + reset +
                             " -";
  const std::string context = dimmed + "VIEW" + reset + " list  " + dimmed + "MODE" + reset +
                              " sheet/utf8  " + dimmed + "KOMARI" + reset + " -  " + dimmed +
                              "RPC" + reset + " -";
  const std::vector<std::string> lines = headerLines(app, 60);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "\x1b[7m tarn  Komari TUI" + std::string(60 - 17 - 15, ' ') +
                          "guest  LOADING " + reset);
  // The padding counts visible columns, not bytes: the counts text is 32 columns wide and the
  // context text 43 once the escape sequences are left out.
  EXPECT_EQ(lines[1], counts + std::string(60 - 32, ' '));
  EXPECT_EQ(lines[3], context + std::string(60 - 43, ' '));
}

// Here the left part takes 10 columns and the right part 16, so 54 blanks stand between them.
TEST(HeaderLines, AfterAGoodFetch) {
  const App app = readyApp();
  const std::vector<std::string> want{
      " tarn  Lab" + std::string(80 - 10 - 16, ' ') + "auth:ops  READY ",
      pad("ONLINE 2/3  REGIONS 2  UPDATED 01:02:03", 80),
      pad("TRAFFIC ↑ 1.50KiB  ↓ 10.0MiB  SPEED ↑ 1023B/s  ↓ 2.00KiB/s", 80),
      pad("VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0", 80),
  };
  EXPECT_EQ(headerLines(app, 80), want);
}

// A server that went down keeps its last report, rates included: the
// traffic line counts its bytes but not its 5 MiB/s.
TEST(HeaderLines, SpeedOfTheOnlineServersOnly) {
  App app = listtest::fleetApp(2);
  komari::NodeMap nodes;
  komari::StatusMap status;
  // NewSnapshot takes maps keyed by UUID and works out the totals itself, so the fleet is copied
  // into maps and changed there. Setting SpeedUp directly would skip the sum under test.
  for (const komari::Node& n : app.snapshot.Nodes) {
    nodes[n.UUID] = n;
    status[n.UUID] = app.snapshot.Status[n.UUID];
  }
  // The online server sends 1024 B/s and receives nothing, so the line has to read 1.00KiB/s and
  // 0B/s. Any share of the offline server's 5 MiB/s would show up in it.
  status["uuid-0"].NetOut = 1024;
  status["uuid-0"].NetIn = 0;
  status["uuid-1"].Online = false;
  status["uuid-1"].NetOut = 5 * 1024 * 1024;
  status["uuid-1"].NetIn = 5 * 1024 * 1024;
  app.snapshot = komari::NewSnapshot("u", nodes, status, {});
  EXPECT_EQ(headerLines(app, 80)[2],
            pad("TRAFFIC ↑ 20.0GiB  ↓ 30.0GiB  SPEED ↑ 1.00KiB/s  ↓ 0B/s", 80));
}

// One case per branch of the colour choice. 0/0 is the one that depends on their order, since its
// two numbers are equal as well.
TEST(HeaderLines, OnlineCountColour) {
  struct Case {
    const char* name;
    std::int64_t online;
    std::int64_t total;
    std::string value;
  };
  const std::vector<Case> cases{
      {"none registered", 0, 0, "\x1b[2m0/0\x1b[0m"},
      {"all online", 3, 3, "\x1b[32m3/3\x1b[0m"},
      {"all offline", 0, 3, "\x1b[31m0/3\x1b[0m"},
      {"some offline", 2, 3, "\x1b[33m2/3\x1b[0m"},
  };
  for (const Case& c : cases) {
    App app = readyApp();
    app.style.NoColor = false;
    app.snapshot.Online = c.online;
    app.snapshot.Total = c.total;
    const std::string line = headerLines(app, 80)[1];
    // 15 is the byte length of the chip's start: 4 for the dim sequence, 6 for "ONLINE", 4 for the
    // reset and 1 for the blank. The coloured value follows directly.
    EXPECT_EQ(line.substr(0, 15 + c.value.size()), "\x1b[2mONLINE\x1b[0m " + c.value) << c.name;
  }
}

// Covers the four combinations of loading and failed. The right part differs in length from case
// to case, so the gap is worked out from its size.
TEST(HeaderLines, StateWord) {
  struct Case {
    const char* name;
    bool loading;
    bool failed;
    std::string right;
  };
  const std::vector<Case> cases{
      {"ready", false, false, "auth:ops  READY "},
      {"loading", true, false, "auth:ops  LOADING "},
      {"error wins over loading", true, true, "auth:ops  ERROR "},
      {"error", false, true, "auth:ops  ERROR "},
  };
  for (const Case& c : cases) {
    App app = readyApp();
    app.loading = c.loading;
    if (c.failed) app.err = base::Error("snapshot: nodes: connection refused");
    const std::string title = headerLines(app, 80)[0];
    EXPECT_EQ(title, " tarn  Lab" + std::string(80 - 10 - c.right.size(), ' ') + c.right) << c.name;
  }
}

TEST(HeaderLines, ErrorReplacesTheContextChips) {
  App app = readyApp();
  app.err = base::Error("snapshot: nodes: connection refused");
  std::vector<std::string> lines = headerLines(app, 80);
  EXPECT_EQ(lines[3], pad("ERROR snapshot: nodes: connection refused", 80));
  // The last good snapshot stays in the counts and traffic lines.
  EXPECT_EQ(lines[1], pad("ONLINE 2/3  REGIONS 2  UPDATED 01:02:03", 80));

  app.style.NoColor = false;
  lines = headerLines(app, 80);
  // The message with its "ERROR " prefix is 41 columns wide. The padding comes after the reset, so
  // the red covers the text and not the blanks.
  EXPECT_EQ(lines[3],
            "\x1b[31mERROR snapshot: nodes: connection refused\x1b[0m" + std::string(80 - 41, ' '));
}

// The message holds a screen-clearing sequence, an operating system command and a bell. Without
// cleaning, the terminal would carry them out when the line is drawn.
TEST(HeaderLines, ErrorMessageCannotCarryEscapeSequences) {
  App app = readyApp();
  app.style.NoColor = false;
  app.err = base::Error("rpc: bad reply \x1b[2J\x1b]0;owned\x07 end");
  const std::string line = headerLines(app, 80)[3];
  // Only the red wrapper's own sequences remain.
  EXPECT_EQ(line.find("\x1b[2J"), std::string::npos) << line;
  EXPECT_EQ(line.find("\x1b]"), std::string::npos) << line;
  EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
  // rfind with position 0 can match at the start alone, so this is a starts-with test.
  EXPECT_EQ(line.rfind("\x1b[31mERROR rpc: bad reply ", 0), 0u) << line;
}

TEST(HeaderLines, DetailLayerContext) {
  App app = readyApp();
  app.detail = true;
  app.selected = 1;
  EXPECT_EQ(headerLines(app, 80)[3], pad("VIEW detail  NODE DE n1  KOMARI 1.1.0  RPC 2.0", 80));

  // The selection stays at 1 while the list is now empty, so there is no node to name and the chip
  // falls back to "-".
  app.snapshot.Nodes.edit().clear();
  EXPECT_EQ(headerLines(app, 80)[3], pad("VIEW detail  NODE -  KOMARI 1.1.0  RPC 2.0", 80));

  // A selection past the list (before the loop clamps it) shows "-" too.
  app = readyApp();
  app.detail = true;
  app.selected = 7;
  EXPECT_EQ(headerLines(app, 80)[3], pad("VIEW detail  NODE -  KOMARI 1.1.0  RPC 2.0", 80));
}

TEST(HeaderLines, SortAndFilterChips) {
  App app = readyApp();
  // With one of the three servers offline, the "is:online" case has to match 2 of 3.
  app.snapshot.Status["uuid-1"].Online = false;
  const struct {
    const char* name;
    komari::SortKey sort;
    bool reverse;
    const char* filter;
    int width;
    std::string want;
  } cases[] = {
      {"None", komari::SortKey::server, false, "", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0"},
      {"Sort", komari::SortKey::cpu, false, "", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  SORT cpu"},
      {"SortReversed", komari::SortKey::name, true, "", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  SORT name rev"},
      {"ServerOrderReversed", komari::SortKey::server, true, "", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  SORT server rev"},
      {"Filter", komari::SortKey::server, false, "n2", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  FILTER n2  MATCH 1/3"},
      {"Both", komari::SortKey::uptime, false, "is:online", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  SORT uptime  FILTER is:online  MATCH "
       "2/3"},
      {"NoMatch", komari::SortKey::server, false, "zz", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  FILTER zz  MATCH 0/3"},
      {"FilterTextCleaned", komari::SortKey::server, false, "a\x1b[2Jb", 100,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  FILTER a?[2Jb  MATCH 0/3"},
      {"Clipped", komari::SortKey::cpu, false, "n2", 60,
       "VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  SORT cpu…"},
  };
  // The cases share one App, so each sets sort, direction and filter anew; a value left out would
  // carry over from the case before. updateView then brings the shown rows in line before the
  // match count is read.
  for (const auto& c : cases) {
    app.sort = c.sort;
    app.sortReverse = c.reverse;
    app.filter = c.filter;
    updateView(app);
    EXPECT_EQ(headerLines(app, c.width)[3], pad(c.want, c.width)) << c.name;
  }
}

// The warning has to stay last in the list layer and in the detail layer, with and without the
// sort and filter chips before it.
TEST(HeaderLines, KeyOverHTTPEndsTheContextLine) {
  App app = readyApp();
  app.keyOverHTTP = true;
  EXPECT_EQ(headerLines(app, 100)[3],
            pad("VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  KEY OVER HTTP", 100));
  app.sort = komari::SortKey::cpu;
  app.filter = "n2";
  updateView(app);
  EXPECT_EQ(headerLines(app, 100)[3],
            pad("VIEW list  MODE sheet/utf8  KOMARI 1.1.0  RPC 2.0  SORT cpu  FILTER n2  MATCH 1/3  "
                "KEY OVER HTTP",
                100));
  // The filter leaves n2 as the single shown row, so the selection names that node and not the
  // first one of the fleet.
  app.detail = true;
  const std::string detail =
      "VIEW detail  NODE DE n2  KOMARI 1.1.0  RPC 2.0  SORT cpu  FILTER n2  MATCH 1/3  "
      "KEY OVER HTTP";
  EXPECT_EQ(headerLines(app, 100)[3], pad(detail, 100));
  app.style.NoColor = false;
  const std::string line = headerLines(app, 100)[3];
  // The comparison starts at the word MATCH, which lies behind its own dim sequence, so the
  // expected text opens with the label and its reset. The warning is yellow as a whole. The plain
  // detail text is ASCII, so its size is also its width: 93 columns, 7 blanks to go.
  EXPECT_EQ(line.substr(line.find("MATCH")), "MATCH\x1b[0m 1/3  \x1b[33mKEY OVER HTTP\x1b[0m" +
                                                 std::string(100 - detail.size(), ' '));
}

TEST(HeaderLines, ChipsInColourAndInTheDetailLayer) {
  App app = readyApp();
  app.style.NoColor = false;
  app.sort = komari::SortKey::disk;
  app.sortReverse = true;
  app.filter = "n2";
  updateView(app);
  app.detail = true;
  const std::string d = "\x1b[2m", r = "\x1b[0m";
  // pad counts escape characters as if they took up columns. Seven chips carry 8 such characters
  // each, 4 to dim and 4 to reset, so 56 are added to the 120 visible columns.
  EXPECT_EQ(headerLines(app, 120)[3],
            pad(d + "VIEW" + r + " detail  " + d + "NODE" + r + " DE n2  " + d + "KOMARI" + r +
                    " 1.1.0  " + d + "RPC" + r + " 2.0  " + d + "SORT" + r + " disk rev  " + d +
                    "FILTER" + r + " n2  " + d + "MATCH" + r + " 1/3",
                120 + 7 * 8));
}

// The prompt replaces the key hints in both modes and is not padded to the width of 40. Wide
// characters pass unchanged, while the escape and bell characters typed or pasted into a filter
// each become "?".
TEST(FooterLine, FilterPromptInEveryMode) {
  App app = readyApp();
  app.editingFilter = true;
  app.filter = "东京 db";
  for (const Mode mode : {Mode::sheet, Mode::line}) {
    app.mode = mode;
    EXPECT_EQ(footerLine(app, 40), " /东京 db_");
  }
  app.style.NoColor = false;
  EXPECT_EQ(footerLine(app, 40), "\x1b[7m /东京 db_\x1b[0m");
  app.filter = "a\x1b]52;c;x\x07";
  app.style.NoColor = true;
  EXPECT_EQ(footerLine(app, 40), " /a?]52;c;x?_");
}

// In ASCII mode the flag disappears but the blank after it stays, hence three blanks before
// "Z?rich" and a left part of 14 columns. The letter ü becomes "?" and the arrows become the words
// up and down.
TEST(HeaderLines, AsciiAndLineMode) {
  App app = readyApp();
  app.style.ASCII = true;
  app.mode = Mode::line;
  app.snapshot.Public.SiteName = "🇩🇪 Zürich";
  const std::vector<std::string> lines = headerLines(app, 80);
  EXPECT_EQ(lines[0], " tarn   Z?rich" + std::string(80 - 14 - 16, ' ') + "auth:ops  READY ");
  EXPECT_EQ(lines[2],
            pad("TRAFFIC up 1.50KiB  down 10.0MiB  SPEED up 1023B/s  down 2.00KiB/s", 80));
  EXPECT_EQ(lines[3], pad("VIEW list  MODE line/ascii  KOMARI 1.1.0  RPC 2.0", 80));
}

// Texts made of blanks count as missing, like empty ones. The user is still logged in, so a blank
// user name shows as "auth:api-key" and not as "guest".
TEST(HeaderLines, BlankTexts) {
  App app = readyApp();
  app.snapshot.Version.Version = "   ";
  app.snapshot.RPCVersion = "";
  app.snapshot.Public.SiteName = "";
  app.snapshot.Me.Username = "  ";
  const std::vector<std::string> lines = headerLines(app, 80);
  EXPECT_EQ(lines[0],
            " tarn  Komari TUI" + std::string(80 - 17 - 20, ' ') + "auth:api-key  READY ");
  EXPECT_EQ(lines[3], pad("VIEW list  MODE sheet/utf8  KOMARI -  RPC -", 80));
}

// The escape character and the tab each turn into one "?". The rest of the sequence stays as
// harmless text, which makes the left part 15 columns wide.
TEST(HeaderLines, ServerTextsAreCleaned) {
  App app = readyApp();
  app.snapshot.Public.SiteName = "Lab\x1b[31m";
  app.snapshot.Version.Version = "1.1\t0";
  const std::vector<std::string> lines = headerLines(app, 80);
  EXPECT_EQ(lines[0], " tarn  Lab?[31m" + std::string(80 - 15 - 16, ' ') + "auth:ops  READY ");
  EXPECT_EQ(lines[3], pad("VIEW list  MODE sheet/utf8  KOMARI 1.1?0  RPC 2.0", 80));
}

TEST(HeaderLines, NarrowTitleBar) {
  struct Case {
    const char* name;
    std::string site;
    int width;
    std::string want;
  };
  // Left " tarn  Lab" is 10 columns, right "auth:ops  READY " 16.
  const std::vector<Case> cases{
      {"gap of one", "Lab", 27, " tarn  Lab auth:ops  READY "},
      {"gap of zero joins with a blank and clips", "Lab", 26, " tarn  Lab auth:ops  READ…"},
      {"long site name", "Production Cluster", 30, " tarn  Production Cluster aut…"},
  };
  // At width 30 the long name gives a left part of 25 columns; the joining blank, "aut" and the
  // ellipsis fill the other 5.
  for (const Case& c : cases) {
    App app = readyApp();
    app.snapshot.Public.SiteName = c.site;
    EXPECT_EQ(headerLines(app, c.width)[0], c.want) << c.name;
  }
}

TEST(HeaderLines, EveryLineHasTheWidth) {
  App app = readyApp();
  for (int width : {30, 45, 99, 200}) {
    for (const std::string& line : headerLines(app, width)) {
      // Code points can stand in for columns here because colour is off and these lines hold no
      // wide characters; an arrow or an ellipsis is one of each.
      EXPECT_EQ(base::codePointCount(line), static_cast<std::size_t>(width)) << line;
    }
  }
  EXPECT_EQ(headerLines(app, 30)[3], "VIEW list  MODE sheet/utf8  K…");
}

// The footer follows the layer, not the ASCII setting, so the arrows stay in ASCII mode. At width
// 120 the text ends without padding, and when it is cut in colour, the ellipsis stays inside the
// inverted part.
TEST(FooterLine, Layers) {
  const std::string list = " ↑↓/jk select   Enter detail   m mode   r refresh   a ascii   q quit ";
  const std::string detail =
      " Esc/q back   1-5/h/l tabs   [ ] window   j/k scroll   r refresh   d reload ";
  struct Case {
    const char* name;
    bool detail;
    bool ascii;
    bool noColor;
    int width;
    std::string want;
  };
  const std::vector<Case> cases{
      {"list", false, false, true, 120, list},
      {"list keeps its arrows in ascii", false, true, true, 120, list},
      {"detail", true, false, true, 120, detail},
      {"list in colour", false, false, false, 120, "\x1b[7m" + list + "\x1b[0m"},
      {"narrow list", false, false, true, 20, " ↑↓/jk select   Ent…"},
      {"narrow detail in colour", true, false, false, 30,
       "\x1b[7m Esc/q back   1-5/h/l tabs   …\x1b[0m"},
  };
  for (const Case& c : cases) {
    App app;
    app.detail = c.detail;
    app.style = Style{c.ascii, c.noColor};
    EXPECT_EQ(footerLine(app, c.width), c.want) << c.name;
  }
}

// Covers both halves of the label: a blank region leaves the name alone, a blank name becomes "-"
// behind the region. In ASCII mode a flag inside the name is removed but its blank stays, which
// gives " berlin".
TEST(NodeLabel, Forms) {
  struct Case {
    const char* name;
    std::string nodeName;
    std::string region;
    bool ascii;
    std::string want;
    bool flagLetters = false;  // as on Windows
  };
  const std::vector<Case> cases{
      {"region and name", "alpha", "DE", false, "DE alpha"},
      {"no region", "alpha", "", false, "alpha"},
      {"blank region", "alpha", "  ", false, "alpha"},
      {"ascii drops the region", "alpha", "DE", true, "alpha"},
      {"flag region", "alpha", "🇩🇪", false, "🇩🇪 alpha"},
      {"flag region as letters", "alpha", "🇩🇪", false, "DE alpha", true},
      {"ascii flag in the name", "🇩🇪 berlin", "", true, " berlin"},
      {"ascii non-ascii letter", "zürich", "", true, "z?rich"},
      {"blank name", "   ", "DE", false, "DE -"},
      {"empty name", "", "", false, "-"},
      {"control characters", "a\tb\x1b[2Jc", "", false, "a?b?[2Jc"},
  };
  for (const Case& c : cases) {
    App app;
    app.style = Style{c.ascii, true, c.flagLetters};
    komari::Node n;
    n.Name = c.nodeName;
    n.Region = c.region;
    EXPECT_EQ(nodeLabel(app, n), c.want) << c.name;
  }
}

TEST(HeaderHelpers, AlignAndCompactUnit) {
  EXPECT_EQ(headerAlign("ab", "cd", 6), "ab  cd");
  EXPECT_EQ(headerAlign("ab", "cd", 5), "ab cd");
  // The two texts fill all 4 columns with no gap left, so they are joined to "ab cd", 5 columns,
  // and cut to 3 plus the ellipsis.
  EXPECT_EQ(headerAlign("ab", "cd", 4), "ab …");
  EXPECT_EQ(headerAlign("", "", 3), "   ");
  EXPECT_EQ(headerCompactUnit("1.50 KiB/s"), "1.50KiB/s");
  EXPECT_EQ(headerCompactUnit(" a b "), "ab");
}

TEST(HeaderHelpers, Chip) {
  App app;
  app.style.NoColor = true;
  EXPECT_EQ(headerChip(app, "komari", "1.0"), "KOMARI 1.0");
  // A value of blanks and tabs counts as missing, while the next case shows that blanks around
  // real text are kept.
  EXPECT_EQ(headerChip(app, "komari", " \t"), "KOMARI -");
  EXPECT_EQ(headerChip(app, "node", " x "), "NODE  x ");
  app.style.NoColor = false;
  EXPECT_EQ(headerChip(app, "rpc", "2"), "\x1b[2mRPC\x1b[0m 2");
}

// Holds fittedBody to its promise: for lines already fitted to the width, it must return what
// fillBody returns. Nine wide characters take 18 columns and are cut to 12, so clipped lines are
// covered along with styled ones.
TEST(FittedBody, SameAsFillBodyForFittedLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int height;
  };
  const int width = 12;
  const std::vector<Case> cases{
      {"fewer lines than rows", {fitLine("abc", width), fitLine("\x1b[1mbold\x1b[0m", width)}, 4},
      {"more lines than rows", {fitLine("a", width), fitLine("b", width), fitLine("c", width)}, 2},
      {"wide and clipped",
       {fitLine("数据库数据库数据库", width), fitLine("\x1b[2m" + std::string(20, 'x'), width)},
       2},
      {"no rows", {fitLine("a", width)}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fittedBody(c.lines, width, c.height), fillBody(c.lines, width, c.height)) << c.name;
  }
}

TEST(HeaderLines, NoColorWritesNoEscapeSequence) {
  for (bool detail : {false, true}) {
    for (bool failed : {false, true}) {
      App app = readyApp();
      app.detail = detail;
      // Zero online would make the count red, and an error would make the context line red. Both
      // are set up here so that the colour branches run with colour off.
      app.snapshot.Online = 0;
      if (failed) app.err = base::Error("boom");
      std::vector<std::string> lines = headerLines(app, 90);
      // The footer goes through the same check, as it would be inverted if colour were on.
      lines.push_back(footerLine(app, 90));
      for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
      }
    }
  }
}

}  // namespace
}  // namespace tarn::tui::list
