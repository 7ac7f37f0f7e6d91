#include "tarn/summary.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::cli {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

komari::Node node(std::string uuid, std::string name, std::string ip4 = "", std::string ip6 = "") {
  komari::Node n;
  n.UUID = std::move(uuid);
  n.Name = std::move(name);
  n.IPv4 = std::move(ip4);
  n.IPv6 = std::move(ip6);
  return n;
}

komari::Snapshot base() {
  komari::Snapshot s;
  s.SourceURL = "https://user:xxxxx@k.example.com";
  s.Public.SiteName = "Lab";
  return s;
}

TEST(Summary, Header) {
  const struct {
    const char* name;
    komari::Snapshot snap;
    std::string want;
  } cases[] = {
      {"guest without version", base(),
       "Lab (https://user:xxxxx@k.example.com)\nAuth: guest\nOnline: 0/0\n"},
      {"empty site name and source",
       [] {
         komari::Snapshot s;
         s.Online = 1;
         s.Total = 2;
         return s;
       }(),
       "Komari ()\nAuth: guest\nOnline: 1/2\n"},
      {"version, login and node-detail error",
       [] {
         komari::Snapshot s = base();
         s.Version.Version = "1.0.7";
         s.RPCVersion = "2.0";
         s.Me.LoggedIn = true;
         s.Me.Username = "admin";
         s.NodeDetailErr = base::Error("rpc error -32601: method not found");
         return s;
       }(),
       "Lab (https://user:xxxxx@k.example.com)\nVersion: 1.0.7  RPC: 2.0\n"
       "Auth: logged in as admin\n"
       "Node detail: unavailable (rpc error -32601: method not found)\nOnline: 0/0\n"},
      {"RPC version alone prints no version line",
       [] {
         komari::Snapshot s = base();
         s.RPCVersion = "2.0";
         return s;
       }(),
       "Lab (https://user:xxxxx@k.example.com)\nAuth: guest\nOnline: 0/0\n"},
      {"guest even with a user name",
       [] {
         komari::Snapshot s = base();
         s.Me.Username = "ghost";
         return s;
       }(),
       "Lab (https://user:xxxxx@k.example.com)\nAuth: guest\nOnline: 0/0\n"},
      {"server texts cleaned",
       [] {
         komari::Snapshot s = base();
         s.Public.SiteName = "Lab\x1b]0;pwned\x07";
         s.Me.LoggedIn = true;
         s.Me.Username = "ad\nmin\xc2\x9b";
         return s;
       }(),
       "Lab?]0;pwned? (https://user:xxxxx@k.example.com)\nAuth: logged in as ad min?\n"
       "Online: 0/0\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summaryText(c.snap), c.want) << c.name;
  }
}

TEST(Summary, NodeLines) {
  komari::Snapshot s = base();
  s.Online = 1;
  s.Total = 6;

  // Status totals win; values are not clamped.
  s.Nodes.edit().push_back(node("a", "alpha", "192.0.2.1", "2001:db8::1"));
  komari::Status a;
  a.Online = true;
  a.CPU = 5;
  a.RAM = 3 * kGiB;
  a.RAMTotal = 2 * kGiB;
  a.Disk = 1;
  a.DiskTotal = 4;
  a.Disk = 1;
  s.Status["a"] = a;

  // No status entry: offline and all zero; no addresses: no address line.
  s.Nodes.edit().push_back(node("b", "bravo"));

  // RAMTotal 0 falls back to the node's MemTotal.
  komari::Node c = node("c", "東京-charlie", "", "2001:db8::c");
  c.MemTotal = 8 * kGiB;
  c.DiskTotal = 0;
  s.Nodes.edit().push_back(c);
  komari::Status cs;
  cs.CPU = 123.456;
  cs.RAM = 2 * kGiB;
  cs.Disk = 5;
  s.Status["c"] = cs;

  // Neither total known: 0.0.
  s.Nodes.edit().push_back(node("d", "delta", "198.51.100.4"));
  komari::Status ds;
  ds.RAM = 100;
  ds.CPU = 99.95;
  s.Status["d"] = ds;

  // A name longer than the field pushes the rest right; controls cleaned.
  s.Nodes.edit().push_back(node("e", std::string(40, 'e') + "\x1b[2J"));
  // Negative figures print as they are.
  s.Nodes.edit().push_back(node("f", "foxtrot"));
  komari::Status fs;
  fs.CPU = -1.25;
  fs.RAM = -1;
  fs.RAMTotal = 4;
  s.Status["f"] = fs;

  const std::string want =
      "Lab (https://user:xxxxx@k.example.com)\n"
      "Auth: guest\n"
      "Online: 1/6\n"
      "- alpha                                online  CPU   5.0% RAM 150.0% Disk  25.0%\n"
      "  ip4 192.0.2.1                               ip6 2001:db8::1\n"
      "- bravo                                offline CPU   0.0% RAM   0.0% Disk   0.0%\n"
      "- 東京-charlie                         offline CPU 123.5% RAM  25.0% Disk   0.0%\n"
      "  ip4 -                                       ip6 2001:db8::c\n"
      "- delta                                offline CPU 100.0% RAM   0.0% Disk   0.0%\n"
      "  ip4 198.51.100.4                            ip6 -\n"
      "- " +
      std::string(40, 'e') +
      "?[2J offline CPU   0.0% RAM   0.0% Disk   0.0%\n"
      "- foxtrot                              offline CPU  -1.2% RAM -25.0% Disk   0.0%\n";
  EXPECT_EQ(summaryText(s), want);
}

TEST(Summary, PrintWritesTheText) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(printSummary(base(), f));
  std::rewind(f);
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), summaryText(base()));
}

}  // namespace
}  // namespace tarn::cli
