#include "tarn/json_report.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "komari/timestamp.hpp"

namespace tarn::cli {
namespace {

using namespace std::chrono_literals;

base::Timestamp at(std::string_view text) {
  const auto ts = komari::parseTimestamp(text);
  EXPECT_TRUE(ts.has_value()) << text;
  return ts.value_or(base::Timestamp{});
}

TEST(RFC3339, WrittenOffsetAndFraction) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"2026-07-17T01:02:03.123456789Z", "2026-07-17T01:02:03.123456789Z"},
      {"2026-08-17T06:00:00Z", "2026-08-17T06:00:00Z"},
      {"2026-08-17T06:00:00.500Z", "2026-08-17T06:00:00.5Z"},
      {"2025-09-06 14:03:05+08:00", "2025-09-06T14:03:05+08:00"},
      {"2025-09-06T00:30:00-05:30", "2025-09-06T00:30:00-05:30"},
      {"2025-12-31T23:59:59.000000001+00:00", "2025-12-31T23:59:59.000000001Z"},
      {"2024-02-29T12:00:00,25+01:00", "2024-02-29T12:00:00.25+01:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(rfc3339(at(c.in)), c.want) << c.in;
}

TEST(RFC3339, FetchTimeKeepsNineDigits) {
  const base::Time t =
      base::Time::fromUnix(std::chrono::sys_seconds{std::chrono::sys_days{2026y / 12 / 21} + 14h +
                                                    5min + 7s}
                               .time_since_epoch()
                               .count()) +
      120ms;
  EXPECT_EQ(rfc3339UTCNanos(t), "2026-12-21T14:05:07.120000000Z");
  EXPECT_EQ(rfc3339UTCNanos(base::Time::fromUnix(0)), "1970-01-01T00:00:00.000000000Z");
  EXPECT_EQ(rfc3339UTCNanos(base::Time{}), "0001-01-01T00:00:00.000000000Z");
}

komari::Snapshot fleet() {
  komari::Snapshot s;
  s.SourceURL = "https://ops:xxxxx@k.example.com";
  s.Public.SiteName = "Lab \"east\"";
  s.Version = {"1.4.3", "abc"};
  s.RPCVersion = "2.0";
  s.FetchedAt =
      base::Time::fromUnix(std::chrono::sys_seconds{std::chrono::sys_days{2026y / 12 / 21}}
                               .time_since_epoch()
                               .count()) +
      1ns;
  s.Online = 1;
  s.Total = 2;
  s.RegionList = {"🇯🇵"};
  s.TotalUp = 300;
  s.TotalDown = 400;
  s.SpeedUp = 5;
  s.SpeedDown = 6;

  komari::Node web;
  web.UUID = "u1";
  web.Name = "web\x1b[31m-01";
  web.Region = "🇯🇵";
  web.Group = "prod";
  web.Tags = "prod;web;";
  web.OS = "Debian";
  web.Arch = "amd64";
  web.MemTotal = 1000;  // the live total wins
  web.Price = 5.99;
  web.Currency = "$";
  web.ExpiredAt = {at("2027-01-02T03:04:05+08:00"), true};
  web.IPv4 = "192.0.2.1";
  komari::Status st;
  st.Online = true;
  st.CPU = 12.5;
  st.RAM = 512;
  st.RAMTotal = 2048;
  st.Swap = 1;
  st.SwapTotal = 2;
  st.Disk = 30;
  st.DiskTotal = 40;
  st.Load = 0.25;
  st.Load5 = 1;
  st.Load15 = 1.5;
  st.NetIn = 6;
  st.NetOut = 5;
  st.NetTotalUp = 300;
  st.NetTotalDown = 400;
  st.Uptime = 3600;
  st.Process = 99;
  st.Connections = 12;
  st.ConnectionsUDP = 3;
  s.Status["u1"] = st;

  komari::Node spare;  // never reported: no status at all
  spare.UUID = "u2";
  spare.Name = "spare";
  spare.MemTotal = 4096;
  spare.DiskTotal = 8192;
  spare.Price = -1;
  spare.IPv6 = "2001:db8::2";
  s.Nodes = {web, spare};
  return s;
}

TEST(JSONReport, WholeDocument) {
  EXPECT_EQ(
      jsonReport(fleet()),
      R"({"site":"Lab \"east\"","url":"https://ops:xxxxx@k.example.com","version":"1.4.3",)"
      R"("hash":"abc","rpc":"2.0","auth":"guest","fetched_at":"2026-12-21T00:00:00.000000001Z",)"
      R"("online":1,"total":2,"regions":["🇯🇵"],)"
      R"("traffic":{"up":300,"down":400,"speed_up":5,"speed_down":6},"nodes":[)"
      R"({"uuid":"u1","name":"web\u001b[31m-01","region":"🇯🇵","group":"prod",)"
      R"("tags":["prod","web"],"os":"Debian","arch":"amd64","online":true,"cpu":12.5,)"
      R"("ram":{"used":512,"total":2048},"swap":{"used":1,"total":2},)"
      R"("disk":{"used":30,"total":40},"load":[0.25,1,1.5],)"
      R"("net":{"in":6,"out":5,"total_up":300,"total_down":400},"uptime":3600,"process":99,)"
      R"("connections":{"tcp":9,"udp":3},"expires_at":"2027-01-02T03:04:05+08:00",)"
      R"("price":5.99,"currency":"$","ipv4":"192.0.2.1"},)"
      R"({"uuid":"u2","name":"spare","region":"","group":"","tags":[],"os":"","arch":"",)"
      R"("online":false,"cpu":0,"ram":{"used":0,"total":4096},"swap":{"used":0,"total":0},)"
      R"("disk":{"used":0,"total":8192},"load":[0,0,0],)"
      R"("net":{"in":0,"out":0,"total_up":0,"total_down":0},"uptime":0,"process":0,)"
      R"("connections":{"tcp":0,"udp":0},"expires_at":null,"price":-1,"currency":"",)"
      R"("ipv6":"2001:db8::2"}]})"
      "\n");
}

TEST(JSONReport, AuthNamesTheUser) {
  komari::Snapshot s = fleet();
  s.Me.LoggedIn = true;
  s.Me.Username = "api_key";
  EXPECT_NE(jsonReport(s).find(R"("auth":"api_key",)"), std::string::npos);
}

}  // namespace
}  // namespace tarn::cli
