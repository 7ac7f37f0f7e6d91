/*
 * Checks filtering and sorting by comparing the names of the servers shown with lists written out
 * by hand. fleet() builds four servers, three online and one offline, and namesShown() runs
 * shownNodes() on them and turns the indexes into names. The larger tests walk tables of cases
 * over one snapshot; the others first change a snapshot of their own to bring out missing, stale
 * or undated values. The last test covers the sort key names.
 */
#include "komari/node_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::komari {
namespace {

// A small fleet with every field the filter and the sorts read. Server
// order is the order below.
Snapshot fleet() {
  Snapshot s;
  // Adds a node and its status under one UUID. RAMTotal stays 0, so the RAM share falls back on
  // MemTotal and 500 comes out as 50 percent.
  auto add = [&](std::string uuid, std::string name, std::string region, bool online, double cpu,
                 std::int64_t ram, std::int64_t net, std::int64_t uptime) {
    Node n;
    n.UUID = uuid;
    n.Name = std::move(name);
    n.Region = std::move(region);
    n.MemTotal = 1000;
    s.Nodes.edit().push_back(n);
    Status st;
    st.Online = online;
    st.CPU = cpu;
    st.RAM = ram;
    st.NetIn = net;
    // In and out get the same figure, so net sorts by twice the argument: nyc's 40 counts as 80.
    st.NetOut = net;
    st.Uptime = uptime;
    s.Status[uuid] = st;
  };
  add("a1b2-tokyo", "Tokyo 东京", "🇯🇵", true, 12.5, 500, 10, 300);
  add("c3d4-paris", "paris-web", "🇫🇷", false, 0, 0, 0, 0);
  add("e5f6-lon", "London DB", "🇬🇧", true, 80, 900, 5, 100);
  add("0789-nyc", "nyc", "🇺🇸", true, 12.5, 100, 40, 300);
  s.Nodes.edit()[0].Group = "asia";
  s.Nodes.edit()[0].Tags = "prod;edge";
  s.Nodes.edit()[1].OS = "Debian GNU/Linux 12";
  s.Nodes.edit()[2].IPv4 = "203.0.113.7";
  s.Nodes.edit()[3].IPv6 = "2001:db8::42";
  return s;
}

// The indexes from shownNodes() point into the Nodes of this same snapshot, so they must be looked
// up there.
std::vector<std::string> namesShown(const Snapshot& s, const ViewOptions& v) {
  std::vector<std::string> out;
  for (auto i : shownNodes(s, v)) out.push_back(s.Nodes[i].Name);
  return out;
}

struct FilterCase {
  const char* name;
  const char* filter;
  std::vector<std::string> want;
};

// Some rows match by a less visible field: "is:online db" finds London DB by name and nyc by the
// "db8" in its IPv6, while "o  n" leaves London DB alone because no other server has both letters
// in the texts searched.
TEST(NodeFilter, MatchesEveryWordAgainstTheServerTexts) {
  const FilterCase cases[] = {
      {"Empty", "", {"Tokyo 东京", "paris-web", "London DB", "nyc"}},
      {"Blanks", "   ", {"Tokyo 东京", "paris-web", "London DB", "nyc"}},
      {"NameIgnoresAsciiCase", "TOKYO", {"Tokyo 东京"}},
      {"CjkSubstring", "东京", {"Tokyo 东京"}},
      {"Region", "🇫🇷", {"paris-web"}},
      {"Group", "asia", {"Tokyo 东京"}},
      {"Tags", "edge", {"Tokyo 东京"}},
      {"OS", "debian", {"paris-web"}},
      {"IPv4", "113.7", {"London DB"}},
      {"IPv6", "DB8::", {"nyc"}},
      {"UuidStart", "c3D4", {"paris-web"}},
      {"UuidInsideDoesNotMatch", "b2-tok", {}},
      {"AllWordsMustMatch", "o  n", {"London DB"}},
      {"Online", "is:online", {"Tokyo 东京", "London DB", "nyc"}},
      {"Offline", "IS:OFFLINE", {"paris-web"}},
      {"StateAndText", "is:online db", {"London DB", "nyc"}},
      {"NoMatch", "mars", {}},
  };
  const Snapshot s = fleet();
  for (const auto& c : cases) {
    ViewOptions v;
    v.filter = NodeFilter(c.filter);
    EXPECT_EQ(namesShown(s, v), c.want) << c.name;
  }
}

// Erasing the status leaves the node itself, which the filter then takes as offline; server order
// puts it after paris-web.
TEST(NodeFilter, ServerWithoutStatusIsOffline) {
  Snapshot s = fleet();
  s.Status.erase("0789-nyc");
  ViewOptions v;
  v.filter = NodeFilter("is:offline");
  EXPECT_EQ(namesShown(s, v), (std::vector<std::string>{"paris-web", "nyc"}));
}

struct SortCase {
  const char* name;
  SortKey key;
  bool reverse;
  std::vector<std::string> want;
};

// CPU gives 80, then 12.5 twice, so Tokyo stays ahead of nyc in both directions. paris-web is
// offline and its zeros are stale, so it ends last even when reversing puts the lowest figure
// first.
TEST(ShownNodes, SortsByEachKey) {
  const SortCase cases[] = {
      {"Server", SortKey::server, false, {"Tokyo 东京", "paris-web", "London DB", "nyc"}},
      {"ServerReversed", SortKey::server, true, {"nyc", "London DB", "paris-web", "Tokyo 东京"}},
      {"NameIgnoresCase", SortKey::name, false, {"London DB", "nyc", "paris-web", "Tokyo 东京"}},
      {"NameReversed", SortKey::name, true, {"Tokyo 东京", "paris-web", "nyc", "London DB"}},
      {"StatusOfflineFirstTiesInServerOrder",
       SortKey::status,
       false,
       {"paris-web", "Tokyo 东京", "London DB", "nyc"}},
      {"StatusReversedKeepsTieOrder",
       SortKey::status,
       true,
       {"Tokyo 东京", "London DB", "nyc", "paris-web"}},
      {"CpuHighestFirstTieKeepsOrder",
       SortKey::cpu,
       false,
       {"London DB", "Tokyo 东京", "nyc", "paris-web"}},
      {"CpuReversedOfflineStaysLast",
       SortKey::cpu,
       true,
       {"Tokyo 东京", "nyc", "London DB", "paris-web"}},
      {"RamPercent", SortKey::ram, false, {"London DB", "Tokyo 东京", "nyc", "paris-web"}},
      {"NetInPlusOut", SortKey::net, false, {"nyc", "Tokyo 东京", "London DB", "paris-web"}},
      {"Uptime", SortKey::uptime, false, {"Tokyo 东京", "nyc", "London DB", "paris-web"}},
  };
  const Snapshot s = fleet();
  for (const auto& c : cases) {
    ViewOptions v;
    v.sort = c.key;
    v.reverse = c.reverse;
    EXPECT_EQ(namesShown(s, v), c.want) << c.name;
  }
}

TEST(ShownNodes, MissingValuesStayLastInBothDirections) {
  Snapshot s = fleet();
  s.Status.erase("c3d4-paris");  // no status at all
  // Trimmed to nothing by sortValue(), so it counts as missing instead of sorting ahead of the
  // letters.
  s.Nodes.edit()[0].Name = "  ";        // a blank name
  for (bool reverse : {false, true}) {
    ViewOptions v;
    v.reverse = reverse;
    v.sort = SortKey::cpu;
    EXPECT_EQ(namesShown(s, v).back(), "paris-web") << reverse;
    v.sort = SortKey::name;
    EXPECT_EQ(namesShown(s, v).back(), "  ") << reverse;
  }
}

// Komari keeps the last report of a server that went down: its old figures
// must not rank it among the online servers. Each server here has one level
// that all its usage figures follow, so every usage key gives one order.
TEST(ShownNodes, UsageKeysRankOnlineThenOfflineThenWithoutStatus) {
  Snapshot s;
  // The name doubles as the UUID. Ten times the level against totals of 1000 makes the RAM and
  // disk percentages equal the level: 50 gives 500 of 1000, or 50 percent.
  const auto add = [&](std::string name, bool online, int level, bool reported = true) {
    Node n;
    n.UUID = name;
    n.Name = name;
    n.MemTotal = 1000;
    n.DiskTotal = 1000;
    s.Nodes.edit().push_back(n);
    // Leaves the node without a Status entry, which sortValue() marks as missing.
    if (!reported) return;
    Status st;
    st.Online = online;
    st.CPU = level;
    st.RAM = level * 10;
    st.Disk = level * 10;
    st.NetIn = level;
    st.NetOut = level;
    st.Uptime = level;
    s.Status[name] = st;
  };
  add("never", false, 0, false);
  // The highest level here: without the stale rule it would lead the list, ahead of up-busy at 50.
  add("down-busy", false, 123);
  add("up-quiet", true, 10);
  add("down-quiet", false, 5);
  add("up-busy", true, 50);
  // A level of 0 from an online server must still rank above down-busy's 123.
  add("up-idle", true, 0);
  const std::vector<std::string> highest{"up-busy", "up-quiet", "up-idle", "down-busy",
                                         "down-quiet", "never"};
  const std::vector<std::string> lowest{"up-idle", "up-quiet", "up-busy", "down-quiet",
                                        "down-busy", "never"};
  for (const SortKey key :
       {SortKey::cpu, SortKey::ram, SortKey::disk, SortKey::net, SortKey::uptime}) {
    ViewOptions v;
    v.sort = key;
    EXPECT_EQ(namesShown(s, v), highest) << sortKeyName(key);
    v.reverse = true;
    EXPECT_EQ(namesShown(s, v), lowest) << sortKeyName(key) << " reversed";
  }
}

TEST(ShownNodes, ExpirySoonestFirstFreeAndUndatedLast) {
  Snapshot s = fleet();
  const auto at = [](int days) {
    NullTime t;
    t.valid = true;
    t.time.instant = base::Time::fromUnix(std::int64_t{86400} * days);
    return t;
  };
  s.Nodes.edit()[0].ExpiredAt = at(300);
  s.Nodes.edit()[1].ExpiredAt = at(10);
  // Day 10 is the soonest date here, so paris-web would come first if its price were ignored.
  s.Nodes.edit()[1].Price = -1;  // free: its date does not count
  s.Nodes.edit()[2].ExpiredAt = at(20);
  // nyc has no date.
  ViewOptions v;
  v.sort = SortKey::expiry;
  EXPECT_EQ(namesShown(s, v),
            (std::vector<std::string>{"London DB", "Tokyo 东京", "paris-web", "nyc"}));
  // Swaps the two dated servers, days 20 and 300; the other two have no value and keep fleet order
  // at the end.
  v.reverse = true;
  EXPECT_EQ(namesShown(s, v),
            (std::vector<std::string>{"Tokyo 东京", "London DB", "paris-web", "nyc"}));
}

// The filter drops paris-web before the sort, and names compare in lower case, so nyc comes
// between London DB and Tokyo.
TEST(ShownNodes, FilterAndSortTogether) {
  ViewOptions v;
  v.filter = NodeFilter("is:online");
  v.sort = SortKey::name;
  EXPECT_EQ(namesShown(fleet(), v), (std::vector<std::string>{"London DB", "nyc", "Tokyo 东京"}));
}

TEST(SortKeys, NamesStepAndList) {
  EXPECT_EQ(sortKeyList(), "server, name, status, cpu, ram, disk, net, uptime, expiry");
  SortKey k = SortKey::server;
  std::vector<std::string> seen;
  // Ten steps over nine keys, so the last one shows the return to server.
  for (int i = 0; i < 10; ++i) {
    seen.emplace_back(sortKeyName(k));
    k = nextSortKey(k);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"server", "name", "status", "cpu", "ram", "disk", "net",
                                            "uptime", "expiry", "server"}));
  EXPECT_EQ(sortKeyNamed("uptime"), SortKey::uptime);
  EXPECT_EQ(sortKeyNamed("CPU"), std::nullopt);
  EXPECT_EQ(sortKeyNamed(""), std::nullopt);
}

}  // namespace
}  // namespace tarn::komari
