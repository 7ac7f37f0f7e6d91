// `tarn check` end to end: the real binary against the simulated server, as
// a monitoring system runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tarn.hpp"
#include "sim_process.hpp"
#include "testing/test_support.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using tarn::testing::ChildResult;
using tarn::testing::runTarn;
using tarn::testing::SimProcess;

// Of the first twelve simulated servers ten are visible; db-backup, spare-01
// and lon-cache are offline.
TEST(CheckCommand, StatesFromTheFleet) {
  SimProcess sim({"--nodes", "12"});
  struct Case {
    std::vector<std::string> flags;
    int status;
    std::string lineRegex;
  };
  const Case cases[] = {
      {{}, 1,
       "KOMARI WARNING - 7/10 online; offline: db-backup, spare-01, lon-cache \\| "
       "online=7;;;0;10 offline=3;1;;0;10 cpu=[0-9.]+%;;;0;100 ram=[0-9.]+%;;;0;100 "
       "disk=[0-9.]+%;;;0;100\n"},
      {{"--offline-critical", "3"}, 2, "KOMARI CRITICAL - 7/10 online; offline: .* offline=3;1;3;0;10 .*\n"},
      {{"--offline-warning", "4"}, 0, "KOMARI OK - 7/10 online \\| online=7;;;0;10 offline=3;4;;0;10 .*\n"},
      {{"--offline-warning=4", "--cpu-critical", "0"}, 2,
       "KOMARI CRITICAL - 7/10 online; cpu: [^;|]+ and 2 more \\| .* cpu=[0-9.]+%;;0;0;100 .*\n"},
      {{"--filter", "is:offline db"}, 1,
       "KOMARI WARNING - 0/1 online; offline: db-backup \\| online=0;;;0;1 offline=1;1;;0;1 .*\n"},
      {{"--offline-warning", "4", "--expiry-warning", "1000d"}, 1,
       "KOMARI WARNING - 7/10 online; expiry: (db-backup|lon-cache) expired, (db-backup|lon-cache) "
       "expired, win-build-02 [0-9]+d, .* and 3 more \\| .*\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"check", "--url", sim.url()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ChildResult r = runTarn(args);
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.out, MatchesRegex(c.lineRegex));
    EXPECT_EQ(r.err, "");
  }
}

TEST(CheckCommand, UnknownOnFailure) {
  SimProcess sim({"--nodes", "3"});
  struct Case {
    const char* fault;  // empty for none
    std::vector<std::string> flags;
    std::string line;
  };
  const Case cases[] = {
      {"common:getNodes=http:500", {}, "KOMARI UNKNOWN - common:getNodes: HTTP 500\n"},
      {"common:getNodesLatestStatus=rpc:-32603:bo\x1b" "om", {},
       "KOMARI UNKNOWN - common:getNodesLatestStatus: RPC -32603: bo?om\n"},
      {"", {"--bogus"}, "KOMARI UNKNOWN - flag provided but not defined: -bogus\n"},
      {"", {"--cpu-warning"}, "KOMARI UNKNOWN - flag needs an argument: -cpu-warning\n"},
      {"", {"--timeout", "soon"}, "KOMARI UNKNOWN - invalid value \"soon\" for flag -timeout: parse error\n"},
      {"", {"--cpu-warning", "101"},
       "KOMARI UNKNOWN - invalid value \"101\" for flag -cpu-warning: want a percentage from 0 to 100\n"},
      {"", {"--offline-critical", "0"},
       "KOMARI UNKNOWN - invalid value \"0\" for flag -offline-critical: want a whole number of "
       "servers, 1 or more\n"},
      {"", {"--expiry-warning", "3 days"},
       "KOMARI UNKNOWN - invalid value \"3 days\" for flag -expiry-warning: want a duration such "
       "as 7d, 36h or 1d12h\n"},
      {"", {"extra"}, "KOMARI UNKNOWN - unexpected argument \"extra\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sim.setFault("clear");
    if (*c.fault != '\0') sim.setFault(c.fault);
    std::vector<std::string> args{"check", "--url", sim.url()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ChildResult r = runTarn(args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
  }
}

// A server that never answers must not hold the monitoring system's worker:
// the check gives up after its time-out.
TEST(CheckCommand, HungServerIsUnknown) {
  SimProcess sim({"--nodes", "3", "--fault", "common:getNodes=hang"});
  const ChildResult r = runTarn({"check", "--url", sim.url(), "--timeout", "300ms"});
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.out, StartsWith("KOMARI UNKNOWN - common:getNodes: "));
  EXPECT_EQ(r.err, "");
}

TEST(CheckCommand, SettingsLayers) {
  SimProcess sim({"--nodes", "3"});
  const tarn::base::testing::TestDir dir;
  const std::string cfg = dir.file("config.json", "{\"url\": \"" + sim.url() + "\"}");
  const std::string broken = dir.file("broken.json", "{");

  const ChildResult fromFile = runTarn({"check", "--config", cfg});
  EXPECT_THAT(fromFile.out, StartsWith("KOMARI WARNING - 2/3 online;"));
  const ChildResult fromEnv = runTarn({"check"}, {"TARN_URL=" + sim.url()});
  EXPECT_THAT(fromEnv.out, StartsWith("KOMARI WARNING - 2/3 online;"));

  const ChildResult noURL = runTarn({"check"});
  EXPECT_EQ(noURL.status, 3);
  EXPECT_EQ(noURL.out,
            "KOMARI UNKNOWN - Komari URL is not set. Run `tarn config set url "
            "https://komari.example.com` or pass `--url https://komari.example.com`\n");

  const ChildResult bad = runTarn({"check", "--url", sim.url()}, {"TARN_CONFIG=" + broken});
  EXPECT_EQ(bad.status, 3);
  EXPECT_THAT(bad.out, StartsWith("KOMARI UNKNOWN - parse config " + broken + ": "));

  // The help needs no settings and goes to standard output.
  const ChildResult help = runTarn({"check", "-h"}, {"TARN_CONFIG=" + broken});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("tarn check - check the Komari servers for a monitoring system\n"));
  EXPECT_THAT(help.out, HasSubstr("\n  --offline-warning N "));
  EXPECT_EQ(help.err, "");
}

}  // namespace
