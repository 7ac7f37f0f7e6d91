#include "tarn/check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarn::cli {
namespace {

using namespace std::chrono_literals;

// 2026-12-21T12:00:00Z
const base::Time kNow = base::Time::fromUnix(1'797'854'400);

struct Server {
  std::string name;
  bool reported = true;
  bool online = true;
  double cpu = 0;
  std::int64_t ramUsed = 0;  // of 100
  std::int64_t diskUsed = 0;  // of 1000
  double price = 0;
  std::optional<base::Duration> expiresIn{};
  std::optional<base::Time> expiresAt{};
};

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
    s.Nodes.edit().push_back(n);
    if (!srv.reported) continue;
    komari::Status st;
    st.Online = srv.online;
    st.CPU = srv.cpu;
    st.RAM = srv.ramUsed;
    st.Disk = srv.diskUsed;
    st.DiskTotal = 1000;
    s.Status[n.UUID] = st;
  }
  return s;
}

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
  const Case cases[] = {
      {"offline servers warn by default", {}, CheckState::warning,
       "KOMARI WARNING - 2/4 online; offline: down, spare | online=2;;;0;4 offline=2;1;;0;4" +
           perfTail},
      {"offline below the level", {.offlineWarning = 3}, CheckState::ok,
       "KOMARI OK - 2/4 online | online=2;;;0;4 offline=2;3;;0;4" + perfTail},
      {"offline critical reached", {.offlineWarning = 1, .offlineCritical = 2},
       CheckState::critical,
       "KOMARI CRITICAL - 2/4 online; offline: down, spare | online=2;;;0;4 offline=2;1;2;0;4" +
           perfTail},
      {"figures of online servers only, highest first",
       {.offlineWarning = std::nullopt, .cpuWarning = 90, .ramWarning = 50, .diskCritical = 97},
       CheckState::critical,
       "KOMARI CRITICAL - 2/4 online; cpu: web 95.3%; ram: db 91.0%, web 50.0%; disk: web 97.0% | "
       "online=2;;;0;4 offline=2;;;0;4 cpu=95.3%;90;;0;100 ram=91.0%;50;;0;100 "
       "disk=97.0%;;97;0;100"},
      {"a level just above the figure is not reached",
       {.offlineWarning = std::nullopt, .cpuWarning = 95.5, .ramCritical = 91.5},
       CheckState::ok,
       "KOMARI OK - 2/4 online | online=2;;;0;4 offline=2;;;0;4 cpu=95.3%;95.5;;0;100 "
       "ram=91.0%;;91.5;0;100 disk=97.0%;;;0;100"},
  };
  for (const auto& c : cases) {
    const CheckResult r = evaluateCheck(fleet(kFleet), c.limits, kNow);
    EXPECT_EQ(r.state, c.state) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name;
  }
}

TEST(Check, Expiry) {
  const std::vector<Server> servers = {
      {.name = "later", .price = 5, .expiresIn = 20 * 24 * base::kHour},
      {.name = "soon", .price = 5, .expiresIn = 2 * 24 * base::kHour},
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
  };
  const Case cases[] = {
      {"none set", {}, CheckState::ok, "KOMARI OK - 7/7 online"},
      {"soonest first", {.expiryWarning = 30 * 24 * base::kHour}, CheckState::warning,
       "KOMARI WARNING - 7/7 online; expiry: gone expired, soon 2d, later 20d"},
      {"critical for one reaches the state", {.expiryWarning = 3 * 24 * base::kHour, .expiryCritical = base::kHour},
       CheckState::critical, "KOMARI CRITICAL - 7/7 online; expiry: gone expired, soon 2d"},
      {"exactly the time left is not closer", {.expiryWarning = 2 * 24 * base::kHour},
       CheckState::warning, "KOMARI WARNING - 7/7 online; expiry: gone expired"},
  };
  for (const auto& c : cases) {
    const CheckResult r = evaluateCheck(fleet(servers), c.limits, kNow);
    EXPECT_EQ(r.state, c.state) << c.name;
    EXPECT_EQ(r.line.substr(0, r.line.find(" | ")), c.text) << c.name;
  }
}

TEST(Check, AtMostFiveNamesAKind) {
  std::vector<Server> servers;
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g"}) {
    servers.push_back({.name = n, .online = false});
  }
  servers.push_back({.name = "up"});
  const CheckResult r = evaluateCheck(fleet(servers), {}, kNow);
  EXPECT_EQ(r.line.substr(0, r.line.find(" | ")),
            "KOMARI WARNING - 1/8 online; offline: a, b, c, d, e and 2 more");
}

// The status text must stay one line and must not start the performance
// data early, whatever the server names are.
TEST(Check, NamesCannotBreakTheFormat) {
  const CheckResult r = evaluateCheck(fleet({{.name = "x|y\nz\x1b[2J", .online = false}}), {}, kNow);
  EXPECT_EQ(r.line,
            "KOMARI WARNING - 0/1 online; offline: x/y z?[2J | online=0;;;0;1 offline=1;1;;0;1 "
            "cpu=0.0%;;;0;100 ram=0.0%;;;0;100 disk=0.0%;;;0;100");
}

TEST(Check, Unknown) {
  const CheckResult r = unknownCheck("common:getNodes: HTTP 500\x1b");
  EXPECT_EQ(r.state, CheckState::unknown);
  EXPECT_EQ(r.line, "KOMARI UNKNOWN - common:getNodes: HTTP 500?");
}

}  // namespace
}  // namespace tarn::cli
