// `tarn --once --json` end to end: the real binary against the simulated
// server, its output read back with a JSON parser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_reply_server.hpp"
#include "run_tarn.hpp"
#include "sim_process.hpp"

namespace {

using ::testing::MatchesRegex;
using tarn::testing::ChildResult;
using tarn::testing::runTarn;
using tarn::testing::SimProcess;

constexpr const char* kKey = "json-api-key-0123456789";

// The output parsed; fails the test when it is not one JSON line.
struct Report {
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  std::map<std::string, simdjson::dom::element> byName;

  explicit Report(const std::string& out) {
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_TRUE(out.ends_with("\n"));
    EXPECT_EQ(parser.parse(out).get(doc), simdjson::SUCCESS) << out;
    for (simdjson::dom::element node : doc["nodes"].get_array()) {
      byName[std::string(node["name"].get_string().value())] = node;
    }
  }
  simdjson::dom::element node(const std::string& name) {
    EXPECT_TRUE(byName.count(name)) << name;
    return byName[name];
  }
};

TEST(OnceJSON, FleetAsGuest) {
  SimProcess sim({"--nodes", "12"});
  const ChildResult r = runTarn({"--once", "--json", "--url", sim.url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Report rep(r.out);
  const auto doc = rep.doc;

  EXPECT_EQ(std::string_view(doc["url"].get_string()), sim.url());
  EXPECT_EQ(std::string_view(doc["auth"].get_string()), "guest");
  EXPECT_EQ(std::string_view(doc["rpc"].get_string()), "2.0");
  for (const char* text : {"site", "version", "hash"}) {
    EXPECT_TRUE(doc[text].is_string()) << text;
  }
  EXPECT_THAT(std::string(doc["fetched_at"].get_string().value()),
              MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{9}Z"));
  for (const char* total : {"up", "down", "speed_up", "speed_down"}) {
    EXPECT_TRUE(doc["traffic"][total].is_int64()) << total;
  }
  EXPECT_TRUE(doc["regions"].is_array());

  // Ten visible nodes of twelve; the counts agree with the list.
  const auto nodes = doc["nodes"].get_array().value();
  EXPECT_EQ(nodes.size(), 10U);
  EXPECT_EQ(int64_t(doc["total"]), 10);
  int64_t online = 0;
  for (auto n : nodes) online += bool(n["online"]) ? 1 : 0;
  EXPECT_EQ(int64_t(doc["online"]), online);
  // The speed is that of the servers online now, while the traffic counts
  // every server: db-backup, down for hours, keeps the rates of its last
  // report, and they are not current.
  EXPECT_GT(int64_t(rep.node("db-backup")["net"]["out"]), 0);
  EXPECT_GT(int64_t(rep.node("db-backup")["net"]["in"]), 0);
  int64_t speedUp = 0, speedDown = 0, up = 0, down = 0;
  for (auto n : nodes) {
    up += int64_t(n["net"]["total_up"]);
    down += int64_t(n["net"]["total_down"]);
    if (!bool(n["online"])) continue;
    speedUp += int64_t(n["net"]["out"]);
    speedDown += int64_t(n["net"]["in"]);
  }
  EXPECT_EQ(int64_t(doc["traffic"]["speed_up"]), speedUp);
  EXPECT_EQ(int64_t(doc["traffic"]["speed_down"]), speedDown);
  EXPECT_EQ(int64_t(doc["traffic"]["up"]), up);
  EXPECT_EQ(int64_t(doc["traffic"]["down"]), down);
  EXPECT_EQ(rep.byName.count("internal-build"), 0U);
  EXPECT_EQ(rep.byName.count("old-vps"), 0U);

  const auto web = rep.node("web-01");
  EXPECT_TRUE(bool(web["online"]));
  EXPECT_EQ(std::string_view(web["group"].get_string()), "prod");
  EXPECT_EQ(simdjson::to_string(web["tags"]), R"(["prod","web"])");
  EXPECT_EQ(std::string_view(web["region"].get_string()), "🇯🇵");
  EXPECT_EQ(double(web["price"]), 5.99);
  EXPECT_EQ(std::string_view(web["currency"].get_string()), "$");
  EXPECT_THAT(std::string(web["expires_at"].get_string().value()),
              MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?Z"));
  EXPECT_GT(int64_t(web["ram"]["total"]), int64_t(web["ram"]["used"]));
  EXPECT_GT(int64_t(web["uptime"]), 0);
  EXPECT_EQ(web["load"].get_array().size(), 3U);
  EXPECT_TRUE(web["cpu"].is_number());
  // A guest is not shown addresses, so the members are left out.
  EXPECT_EQ(web["ipv4"].error(), simdjson::NO_SUCH_FIELD);

  // Offline with a last report: its figures are the last ones.
  EXPECT_FALSE(bool(rep.node("db-backup")["online"]));
  EXPECT_GT(int64_t(rep.node("db-backup")["uptime"]), 0);

  // Never reported: offline, zero figures, no expiry.
  const auto spare = rep.node("spare-01");
  EXPECT_FALSE(bool(spare["online"]));
  EXPECT_EQ(double(spare["cpu"]), 0);
  EXPECT_EQ(int64_t(spare["ram"]["used"]), 0);
  EXPECT_EQ(int64_t(spare["uptime"]), 0);
  EXPECT_EQ(int64_t(spare["connections"]["tcp"]), 0);
  EXPECT_EQ(simdjson::to_string(spare["load"]), "[0,0,0]");
  EXPECT_TRUE(spare["expires_at"].is_null());
  EXPECT_EQ(double(spare["price"]), 0);
}

// A usage sort ranks the online servers by their figures in either
// direction, then the offline ones by their last report (db-backup and
// lon-cache still report the figures of their last minute), then the
// server that never reported.
TEST(OnceJSON, UsageSortPutsOfflineServersAfterTheOnlineOnes) {
  SimProcess sim({"--nodes", "12"});
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed" : "highest first");
    std::vector<std::string> args{"--once", "--json", "--url", sim.url(), "--sort", "cpu"};
    if (reverse) args.push_back("--sort-reverse");
    const ChildResult r = runTarn(args);
    ASSERT_EQ(r.status, 0) << r.err;
    Report rep(r.out);
    std::vector<std::string> names;
    std::vector<bool> online;
    std::vector<double> cpu;
    for (auto n : rep.doc["nodes"].get_array()) {
      names.emplace_back(n["name"].get_string().value());
      online.push_back(bool(n["online"]));
      cpu.push_back(double(n["cpu"]));
    }
    ASSERT_GE(names.size(), 4U);
    EXPECT_EQ(names.back(), "spare-01");
    const auto firstOffline = static_cast<std::size_t>(
        std::find(online.begin(), online.end(), false) - online.begin());
    EXPECT_EQ(std::count(online.begin() + static_cast<std::ptrdiff_t>(firstOffline), online.end(),
                         true),
              0);
    const std::vector<std::string> offline(names.begin() + static_cast<std::ptrdiff_t>(firstOffline),
                                           names.end());
    EXPECT_EQ(std::set<std::string>(offline.begin(), offline.end()),
              (std::set<std::string>{"db-backup", "lon-cache", "spare-01"}));
    const auto ordered = [&](std::size_t from, std::size_t to) {
      return reverse ? std::is_sorted(cpu.begin() + static_cast<std::ptrdiff_t>(from),
                                      cpu.begin() + static_cast<std::ptrdiff_t>(to))
                     : std::is_sorted(cpu.begin() + static_cast<std::ptrdiff_t>(from),
                                      cpu.begin() + static_cast<std::ptrdiff_t>(to),
                                      std::greater<>());
    };
    EXPECT_TRUE(ordered(0, firstOffline));
    EXPECT_TRUE(ordered(firstOffline, names.size() - 1));
  }
}

TEST(OnceJSON, AddressesOnlyWhereKnown) {
  SimProcess sim({"--nodes", "12", "--api-key", kKey});
  const ChildResult r = runTarn({"--once", "--json", "--url", sim.url(), "--api-key", kKey});
  ASSERT_EQ(r.status, 0) << r.err;
  Report rep(r.out);
  EXPECT_EQ(std::string_view(rep.doc["auth"].get_string()), "api_key");
  EXPECT_THAT(std::string(rep.node("web-01")["ipv4"].get_string().value()),
              MatchesRegex("203\\.0\\.[0-9]+\\.[0-9]+"));
  int withIPv6 = 0;
  for (auto& [name, node] : rep.byName) {
    std::string_view ip6;
    if (node["ipv6"].get(ip6) == simdjson::SUCCESS) {
      ++withIPv6;
      EXPECT_FALSE(ip6.empty()) << name;
    } else {
      EXPECT_EQ(node["ipv6"].error(), simdjson::NO_SUCH_FIELD) << name;
    }
  }
  EXPECT_GT(withIPv6, 0);
  EXPECT_LT(withIPv6, static_cast<int>(rep.byName.size()));
}

TEST(OnceJSON, FailuresGoToStandardError) {
  SimProcess sim({"--nodes", "3"});
  struct Case {
    const char* fault;
    const char* err;
  };
  const Case cases[] = {
      {"common:getNodes=http:500", "tarn: common:getNodes: HTTP 500\n"},
      {"common:getNodesLatestStatus=rpc:-32603:boom",
       "tarn: common:getNodesLatestStatus: RPC -32603: boom\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    sim.setFault("clear");
    sim.setFault(c.fault);
    const ChildResult r = runTarn({"--once", "--json", "--url", sim.url()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }

  sim.setFault("clear");
  sim.setFault("common:getNodes=hang");
  const ChildResult hung = runTarn({"--once", "--json", "--url", sim.url(), "--timeout", "300ms"});
  EXPECT_EQ(hung.status, 1);
  EXPECT_THAT(hung.err, ::testing::StartsWith("tarn: common:getNodes: "));
  EXPECT_EQ(hung.out, "");

  const ChildResult dashboard = runTarn({"--json", "--url", sim.url()});
  EXPECT_EQ(dashboard.status, 1);
  EXPECT_EQ(dashboard.err, "tarn: --json needs --once\n");
}

// Server texts come through unchanged, control characters only escaped, so
// that the output is one line and reads back as exactly what the server sent.
TEST(OnceJSON, ServerTextsRoundTrip) {
  tarn::testing::FixedServer server(
      {
          {"common:getPublicInfo", R"({"result":{"sitename":"Evil\u001b]0;x\u0007 <Site> & \"q\""}})"},
          {"common:getNodes",
           R"({"result":{"u1":{"uuid":"u1","name":"red\u001b[31mnode\r\nfake\u2028line\u0085",)"
           R"("tags":"a;;b c;","expired_at":"2025-09-06 14:03:05+08:00"}}})"},
          {"common:getNodesLatestStatus", R"({"result":{"u1":{"online":true,"cpu":5.25}}})"},
          {"common:getVersion", R"({"result":{"version":"1.4\u009b0m","hash":"x"}})"},
          {"rpc.version", R"({"result":"2.0"})"},
          {"common:getMe", R"({"result":{"logged_in":true,"username":"root\u007f"}})"},
          {"rpc.methods", R"({"result":[]})"},
      },
      "");
  const ChildResult r = runTarn({"--once", "--json", "--url", server.url()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t i = 0; i + 1 < r.out.size(); ++i) {
    const auto c = static_cast<unsigned char>(r.out[i]);
    ASSERT_TRUE(c >= 0x20 && c != 0x7f) << "raw control byte at " << i;
  }
  EXPECT_EQ(r.out.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
  Report rep(r.out);
  EXPECT_EQ(std::string_view(rep.doc["site"].get_string()), "Evil\x1b]0;x\a <Site> & \"q\"");
  EXPECT_EQ(std::string_view(rep.doc["version"].get_string()), "1.4\xc2\x9b" "0m");
  EXPECT_EQ(std::string_view(rep.doc["auth"].get_string()), "root\x7f");
  const auto node = rep.node("red\x1b[31mnode\r\nfake\xe2\x80\xa8line\xc2\x85");
  EXPECT_EQ(simdjson::to_string(node["tags"]), R"(["a","b c"])");
  EXPECT_EQ(std::string_view(node["expires_at"].get_string()), "2025-09-06T14:03:05+08:00");
  EXPECT_EQ(double(node["cpu"]), 5.25);
}

}  // namespace
