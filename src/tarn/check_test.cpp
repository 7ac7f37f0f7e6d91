/*
 * Checks the line and state that evaluateCheck returns, against hand-written expectations and
 * against a second reading of the line itself. Tests describe servers as short records, fleet()
 * turns them into a snapshot, levels() builds the thresholds, and evaluateCheck rates them at the
 * fixed time kNow. readerState() then parses the performance data and rates each figure through
 * readerAlerts(), so that the printed figures and the returned state must agree. Further tests
 * cover expiry times, the number and length of listed names, control characters and the unknown
 * state.
 */
#include "tarn/check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "tui/draw/text.hpp"

namespace tarn::cli {
namespace {

using namespace std::chrono_literals;

// 2026-12-21T12:00:00Z
const base::Time kNow = base::Time::fromUnix(1'797'854'400);
constexpr base::Duration kDay = 24 * base::kHour;

// The defaults describe an online server with idle figures and no expiry, so a test names just the
// fields it is about.
struct Server {
  std::string name;
  // When false the node gets no status entry at all, which the check counts as offline.
  bool reported = true;
  bool online = true;
  double cpu = 0;
  std::int64_t ramUsed = 0;  // of 100
  std::int64_t diskUsed = 0;
  std::int64_t diskTotal = 1000;
  double price = 0;
  // Time left counted from kNow; expiresAt is an absolute time and wins when both are set.
  std::optional<base::Duration> expiresIn{};
  std::optional<base::Time> expiresAt{};
};

// Builds the snapshot the check reads. A node and its report are joined by an ID made from the
// name, so names within one fleet must differ or a later report would replace an earlier one.
komari::Snapshot fleet(const std::vector<Server>& servers) {
  komari::Snapshot s;
  for (const Server& srv : servers) {
    komari::Node n;
    n.UUID = "id-" + srv.name;
    n.Name = srv.name;
    n.MemTotal = 100;  // the node's own size counts when the report has none
    n.Price = srv.price;
    if (srv.expiresIn || srv.expiresAt) {
      n.ExpiredAt.valid = true;
      n.ExpiredAt.time.instant = srv.expiresAt ? *srv.expiresAt : kNow + *srv.expiresIn;
    }
    // Added before the reported test below, so that a server without a report still counts in the
    // total.
    s.Nodes.edit().push_back(n);
    if (!srv.reported) continue;
    komari::Status st;
    st.Online = srv.online;
    st.CPU = srv.cpu;
    st.RAM = srv.ramUsed;
    st.Disk = srv.diskUsed;
    st.DiskTotal = srv.diskTotal;
    s.Status[n.UUID] = st;
  }
  return s;
}

// An empty text leaves that side unset. It must not reach the parser, which refuses empty text.
Thresholds levels(const char* warning, const char* critical = "") {
  Thresholds t;
  if (*warning != '\0') t.warning = parseThresholdRange(warning).value();
  if (*critical != '\0') t.critical = parseThresholdRange(critical).value();
  return t;
}

// What a monitoring engine makes of the performance data, by the
// monitoring-plugins rules and nothing of the check: each figure against its
// warning and critical ranges, the worst state of all.
bool readerAlerts(std::string range, double v) {
  if (range.empty()) return false;
  const bool inside = range.front() == '@';
  if (inside) range.erase(0, 1);
  // What an omitted part means: a bare 82 keeps the start at 0, and 82: keeps the end open.
  double lo = 0;
  double hi = std::numeric_limits<double>::infinity();
  if (const auto colon = range.find(':'); colon == std::string::npos) {
    hi = std::stod(range);
  } else {
    const std::string left = range.substr(0, colon);
    const std::string right = range.substr(colon + 1);
    lo = left == "~" ? -std::numeric_limits<double>::infinity() : std::stod(left);
    if (!right.empty()) hi = std::stod(right);
  }
  const bool in = v >= lo && v <= hi;
  return inside ? in : !in;
}

// Splits the text after the first bar into entries of the form
// label=value;warning;critical;min;max. Entries are separated by single spaces, so this works as
// long as no label or value holds a space.
CheckState readerState(const std::string& line) {
  const auto bar = line.find(" | ");
  if (bar == std::string::npos) return CheckState::unknown;
  CheckState worst = CheckState::ok;
  std::size_t at = bar + 3;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string entry = line.substr(at, end - at);
    // After the last entry this is one past the end of the line, which ends the loop.
    at = end + 1;
    std::vector<std::string> fields;
    std::size_t from = entry.find('=') + 1;
    // Collects the fields that end in a semicolon; the last one has none and is added after the
    // loop. The entry offline=2;0;;0;4 gives 2, 0, an empty text, 0 and 4.
    for (std::size_t semi; (semi = entry.find(';', from)) != std::string::npos; from = semi + 1) {
      fields.push_back(entry.substr(from, semi - from));
    }
    fields.push_back(entry.substr(from));
    // The expiry entry has no minimum or maximum and yields three fields; the padding gives all
    // entries the same shape.
    fields.resize(5);
    const double v = std::stod(fields[0]);  // stops at the unit
    if (readerAlerts(fields[2], v)) {
      worst = CheckState::critical;
    } else if (readerAlerts(fields[1], v)) {
      // An earlier critical must survive a later warning. This relies on ok, warning and critical
      // being declared in rising order.
      worst = std::max(worst, CheckState::warning);
    }
  }
  return worst;
}

// web has the highest CPU and disk figures of the online servers and db the highest RAM. The high
// figures of down must not appear in any result, because it is offline.
const std::vector<Server> kFleet = {
    {.name = "web", .cpu = 95.26, .ramUsed = 50, .diskUsed = 970},
    {.name = "db", .cpu = 10, .ramUsed = 91, .diskUsed = 100},
    {.name = "down", .online = false, .cpu = 99, .ramUsed = 99, .diskUsed = 999},
    {.name = "spare", .reported = false},
};

TEST(Check, StatesAndTexts) {
  struct Case {
    const char* name;
    CheckLimits limits;
    CheckState state;
    std::string line;
  };
  const std::string perfTail = " cpu=95.3%;;;0;100 ram=91.0%;;;0;100 disk=97.0%;;;0;100";
  // Default limits warn above 0 offline servers; cases with an empty .offline switch that off so
  // that the usage figures decide alone. With the range 60: the RAM of web, 50, alerts and that of
  // db, 91, does not, so 50.0 is the figure printed although it is lower. A CPU of 95.26 is above
  // 95.25 but not above 95.26, hence a warning and not a critical.
  const Case cases[] = {
      {"offline servers warn by default", {}, CheckState::warning,
       "KOMARI WARNING - 2/4 online - offline: down, spare | online=2;;;0;4 offline=2;0;;0;4" +
           perfTail},
      {"a bare N alerts above N", {.offline = levels("2")}, CheckState::ok,
       "KOMARI OK - 2/4 online | online=2;;;0;4 offline=2;2;;0;4" + perfTail},
      {"offline critical reached", {.offline = levels("0", "1")}, CheckState::critical,
       "KOMARI CRITICAL - 2/4 online - offline: down, spare | online=2;;;0;4 offline=2;0;1;0;4" +
           perfTail},
      {"inside an @ range", {.offline = levels("@2:3")}, CheckState::warning,
       "KOMARI WARNING - 2/4 online - offline: down, spare | online=2;;;0;4 offline=2;@2:3;;0;4" +
           perfTail},
      {"a count printed with the decimals of its threshold", {.offline = levels("1.5")},
       CheckState::warning,
       "KOMARI WARNING - 2/4 online - offline: down, spare | online=2;;;0;4 offline=2.0;1.5;;0;4" +
           perfTail},
      {"figures of online servers only, worst first",
       {.offline = {}, .cpu = levels("90"), .ram = levels("50"), .disk = levels("", "96.99")},
       CheckState::critical,
       "KOMARI CRITICAL - 2/4 online - cpu: web 95.3% - ram: db 91.0% - disk: web 97.00% | "
       "online=2;;;0;4 offline=2;;;0;4 cpu=95.3%;90;;0;100 ram=91.0%;50;;0;100 "
       "disk=97.00%;;96.99;0;100"},
      {"the figure is rated at the decimals of its thresholds",
       {.offline = {}, .cpu = levels("95.25", "95.26")}, CheckState::warning,
       "KOMARI WARNING - 2/4 online - cpu: web 95.26% | online=2;;;0;4 offline=2;;;0;4 "
       "cpu=95.26%;95.25;95.26;0;100 ram=91.0%;;;0;100 disk=97.0%;;;0;100"},
      {"the performance data carry the worst figure, not the highest",
       {.offline = {}, .ram = levels("60:"), .disk = levels("", "@~:20")}, CheckState::critical,
       "KOMARI CRITICAL - 2/4 online - ram: web 50.0% - disk: db 10.0% | online=2;;;0;4 "
       "offline=2;;;0;4 cpu=95.3%;;;0;100 ram=50.0%;60:;;0;100 disk=10.0%;;@~:20;0;100"},
      {"ranges that hold every figure",
       {.offline = levels("~:2"), .cpu = levels("5:96"), .ram = levels("0:91")}, CheckState::ok,
       "KOMARI OK - 2/4 online | online=2;;;0;4 offline=2;~:2;;0;4 cpu=95.3%;5:96;;0;100 "
       "ram=91.0%;0:91;;0;100 disk=97.0%;;;0;100"},
  };
  for (const auto& c : cases) {
    const CheckResult r = evaluateCheck(fleet(kFleet), c.limits, kNow);
    EXPECT_EQ(r.state, c.state) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name;
    EXPECT_EQ(readerState(r.line), r.state) << c.name;
  }
}

// Whatever the figures and thresholds, an engine reading the performance
// data reaches the state the check exits with; near a threshold is where
// rounding used to part them (82.274 % printed 82.3 against 82.28).
TEST(Check, PerformanceDataRateAsTheCheck) {
  // Bounds close to 82.27 and 82.28, with zero to four decimals and in several range forms. The
  // small ones, 0, 1.5 and 3, matter for the three offline servers.
  const char* ranges[] = {"", "0", "3", "82.28", "82.27", "82.274", "82.3", "82.2", "82:",
                          "82.275:", "@82.27:82.28", "@~:82.27", "~:82", "82.2745", "1.5"};
  // Thousandths of a percent, used for both CPU and disk of server a. With 82.27 as the sole
  // threshold, 82.274 is printed as 82.27 and must rate as not above it, though the unrounded
  // value is.
  for (std::int64_t used : {82'270, 82'274, 82'275, 82'280, 82'300}) {
    const std::vector<Server> servers = {
        {.name = "a", .cpu = static_cast<double>(used) / 1000, .ramUsed = 82,
         .diskUsed = used, .diskTotal = 100'000},
        {.name = "b", .cpu = 50, .ramUsed = 10, .diskUsed = 1, .diskTotal = 100'000},
        {.name = "c", .online = false},
        {.name = "d", .online = false},
        {.name = "e", .online = false},
    };
    // Pairs each range with each other and with itself as warning and critical, 225 pairs for each
    // of the five figures, including pairs where critical is the milder one.
    for (const char* w : ranges) {
      for (const char* c : ranges) {
        const CheckLimits limits{.offline = levels(w, c), .cpu = levels(w, c),
                                 .ram = levels(w, c), .disk = levels(w, c)};
        const CheckResult r = evaluateCheck(fleet(servers), limits, kNow);
        EXPECT_EQ(readerState(r.line), r.state) << r.line;
      }
    }
  }
}

TEST(Check, Expiry) {
  // The order is deliberately not that of the expiry times, so the expected texts prove the
  // sorting. gone and free expired at the same moment, but a negative price keeps free out of the
  // lists. after has one nanosecond more than two days, which is shown rounded up as 3d.
  const std::vector<Server> servers = {
      {.name = "later", .price = 5, .expiresIn = 20 * kDay},
      {.name = "soon", .price = 5, .expiresIn = 2 * kDay},
      {.name = "after", .price = 5, .expiresIn = 2 * kDay + 1},
      {.name = "gone", .price = 0, .expiresIn = -3 * base::kHour},
      {.name = "free", .price = -1, .expiresIn = -3 * base::kHour},
      {.name = "never", .price = 5},
      // Komari's "never set", and a lifetime plan.
      {.name = "unset", .price = 5, .expiresAt = base::Time{}},
      {.name = "lifetime", .price = 5, .expiresAt = base::Time::fromUnix(253'402'300'799)},
  };
  struct Case {
    const char* name;
    CheckLimits limits;
    CheckState state;
    std::string text;  // the line up to the performance data
    std::string perf;  // the expiry's performance data
  };
  // A limit of N days is written as the range @~:N, which alerts at N or less and so includes
  // negative times. gone expired 3 hours ago, which is -0.125 days and prints as -0.1. One hour is
  // 0.04167 days, and its five decimals turn the same figure into -0.12500. The entry is present
  // even when no limit is set.
  const Case cases[] = {
      {"none set", {}, CheckState::ok, "KOMARI OK - 8/8 online", "expiry_days=-0.1;;"},
      {"soonest first", {.expiryWarning = 30 * kDay}, CheckState::warning,
       "KOMARI WARNING - 8/8 online - expiry: gone expired, soon 2d, after 3d, later 20d",
       "expiry_days=-0.1;@~:30;"},
      {"critical for one reaches the state",
       {.expiryWarning = 3 * kDay, .expiryCritical = base::kHour}, CheckState::critical,
       "KOMARI CRITICAL - 8/8 online - expiry: gone expired, soon 2d, after 3d",
       "expiry_days=-0.12500;@~:3;@~:0.04167"},
      {"exactly the time left is within it, a nanosecond more is not",
       {.expiryWarning = 2 * kDay}, CheckState::warning,
       "KOMARI WARNING - 8/8 online - expiry: gone expired, soon 2d", "expiry_days=-0.1;@~:2;"},
      {"hours as days", {.expiryCritical = 36 * base::kHour}, CheckState::critical,
       "KOMARI CRITICAL - 8/8 online - expiry: gone expired", "expiry_days=-0.1;;@~:1.5"},
  };
  for (const auto& c : cases) {
    const CheckResult r = evaluateCheck(fleet(servers), c.limits, kNow);
    EXPECT_EQ(r.state, c.state) << c.name;
    EXPECT_EQ(r.line.substr(0, r.line.find(" | ")), c.text) << c.name;
    // No server here sets a usage figure, so disk reads 0.0%; the match also pins expiry as the
    // last entry.
    EXPECT_TRUE(r.line.ends_with(" disk=0.0%;;;0;100 " + c.perf)) << c.name << ": " << r.line;
    EXPECT_EQ(readerState(r.line), r.state) << c.name;
  }
}

TEST(Check, AtMostFiveNamesAKind) {
  std::vector<Server> servers;
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g"}) {
    servers.push_back({.name = n, .online = false});
  }
  // The one online server makes eight in all; the seven offline ones leave two beyond the five
  // that are named.
  servers.push_back({.name = "up"});
  const CheckResult r = evaluateCheck(fleet(servers), {}, kNow);
  EXPECT_EQ(r.line.substr(0, r.line.find(" | ")),
            "KOMARI WARNING - 1/8 online - offline: a, b, c, d, e and 2 more");
}

// The status text must stay one line and must not start the performance
// data early, whatever the server names are. Without an online server there
// is no usage figure to report.
TEST(Check, NamesCannotBreakTheFormat) {
  // The bar becomes a slash, the newline a space and the escape character a question mark; the
  // harmless rest of the sequence, [2J, stays as text.
  const CheckResult r = evaluateCheck(fleet({{.name = "x|y\nz\x1b[2J", .online = false}}), {}, kNow);
  EXPECT_EQ(r.line,
            "KOMARI WARNING - 0/1 online - offline: x/y z?[2J | online=0;;;0;1 offline=1;0;;0;1");
}

// Monitoring engines keep a few kilobytes of output: a name is cut to 64
// columns and 256 bytes, and the text before the performance data stays
// under 4 KB, so that the performance data survive.
TEST(Check, LongNamesAreCut) {
  const std::string mb(1 << 20, 'a');
  std::string wide;
  // Combining accents add two bytes each but no column, so the column limit alone would never cut
  // this name.
  std::string marks = "e";
  // Bytes that are not valid UTF-8, so the cut also has to cope with text it cannot decode.
  std::string stray;
  // Four bytes and one column each.
  std::string bold;
  std::string linearB;
  std::string gothic;
  std::string italic;
  for (int i = 0; i < 100'000; ++i) {
    wide += "界";
    marks += "\u0301";
    stray += "\xff";
    bold += "\U0001D400";
    linearB += "\U00010000";
    gothic += "\U00010330";
    italic += "\U00010300";
  }
  // Offline servers are listed in this order and five are named, so the four names with the most
  // bytes per column come first.
  const std::vector<std::string> names = {bold, linearB, gothic, italic, mb, wide, marks, stray};
  std::vector<Server> servers;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Every server reaches every level, so that each kind lists five names.
    servers.push_back({.name = names[i] + std::to_string(i), .cpu = 99, .ramUsed = 99,
                       .diskUsed = 999, .price = 1, .expiresIn = kDay});
    // The suffixes keep the sixteen IDs distinct, since fleet() derives them from the names; they
    // lie far beyond the cut and never show.
    servers.push_back({.name = names[i] + "-down", .online = false});
  }
  const CheckLimits limits{.cpu = levels("90"), .ram = levels("90"), .disk = levels("90"),
                           .expiryWarning = 2 * kDay};
  const CheckResult r = evaluateCheck(fleet(servers), limits, kNow);
  EXPECT_EQ(r.state, CheckState::warning);
  const auto bar = r.line.find(" | ");
  ASSERT_NE(bar, std::string::npos);
  EXPECT_LT(bar, 4096u);
  EXPECT_EQ(r.line.substr(bar), " | online=8;;;0;16 offline=8;0;;0;16 cpu=99.0%;90;;0;100 "
                                "ram=99.0%;90;;0;100 disk=99.9%;90;;0;100 expiry_days=1.0;@~:2;");
  // 63 letters of four bytes plus the three-byte ellipsis make 64 columns and 255 bytes, so this
  // name fills the column limit and stays one byte under the byte limit.
  std::string boldCut;
  for (int i = 0; i < 63; ++i) boldCut += "\U0001D400";
  EXPECT_TRUE(r.line.starts_with("KOMARI WARNING - 8/16 online - offline: " + boldCut + "…, "))
      << r.line.substr(0, 300);
  // Eight servers reach each usage and expiry level, so a complete text would end in "and 3 more".
  // An ellipsis at the end shows that the text was cut once more as a whole.
  EXPECT_TRUE(r.line.substr(0, bar).ends_with("…")) << bar;

  // Each listed name, between the separators, keeps within its bounds.
  const std::string text = r.line.substr(0, bar);
  // Skips the nine characters of the label and its space. Offline is the first kind listed, so its
  // names end at the next dash between spaces.
  std::size_t at = text.find("offline: ") + 9;
  const std::size_t end = text.find(" - ", at);
  while (at < end) {
    std::size_t next = text.find(", ", at);
    // The last name has no comma of its own; one found beyond the end belongs to the next kind.
    if (next == std::string::npos || next > end) next = end;
    std::string name = text.substr(at, next - at);
    // The fifth name is followed by "and 3 more", which is not part of it and must not count
    // towards its size.
    if (const auto more = name.find(" and "); more != std::string::npos) name.resize(more);
    EXPECT_LE(name.size(), 256u) << name.substr(0, 40);
    EXPECT_LE(tui::draw::displayWidth(name), 64) << name.substr(0, 40);
    at = next + 2;
  }
}

TEST(Check, Unknown) {
  const CheckResult r = unknownCheck("common:getNodes: HTTP 500\x1b");
  EXPECT_EQ(r.state, CheckState::unknown);
  EXPECT_EQ(r.line, "KOMARI UNKNOWN - common:getNodes: HTTP 500?");

  // An empty site breaks no threshold, yet it must not pass as OK. The line carries no performance
  // data either.
  const CheckResult none = evaluateCheck(komari::Snapshot{}, {}, kNow);
  EXPECT_EQ(none.state, CheckState::unknown);
  EXPECT_EQ(none.line, "KOMARI UNKNOWN - no servers");
}

}  // namespace
}  // namespace tarn::cli
