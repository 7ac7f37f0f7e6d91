// `tarn check` end to end: the real binary against the simulated server, as
// a monitoring system runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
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
using tarn::testing::runChild;
using tarn::testing::runTarn;
using tarn::testing::SimProcess;

// Of the first twelve simulated servers ten are visible; db-backup, spare-01
// and lon-cache are offline.
TEST(CheckCommand, StatesFromTheFleet) {
  // One server serves the whole table; each row runs tarn anew with its own flags.
  SimProcess sim({"--nodes", "12"});
  // `status` follows the convention for monitoring plugins: 0 is OK, 1 WARNING, 2 CRITICAL and 3
  // UNKNOWN.
  struct Case {
    std::vector<std::string> flags;
    int status;
    std::string lineRegex;
  };
  // Performance data has the form label=value;warning;critical;minimum;maximum. The empty fields
  // here mean that no threshold is set for the three percentages.
  const std::string usage = "cpu=[0-9.]+%;;;0;100 ram=[0-9.]+%;;;0;100 disk=[0-9.]+%;;;0;100";
  // A plain range "3" alerts outside 0 to 3, so three offline servers pass it, while the default 0
  // warns. "@3:5" alerts inside the range, and "0.25:" only below 0.25. With "--offline-critical
  // 2" both thresholds are exceeded and the worse state wins. "1000d" is printed as "@~:1000", an
  // alert at 1000 days or less, which takes in servers already expired. The row filtered to
  // db-backup has no cpu, ram or disk figures, its one server being offline.
  const Case cases[] = {
      {{}, 1,
       "KOMARI WARNING - 7/10 online - offline: db-backup, spare-01, lon-cache \\| "
       "online=7;;;0;10 offline=3;0;;0;10 " + usage + " expiry_days=-?[0-9]+\\.[0-9];;\n"},
      {{"--offline-critical", "2"}, 2,
       "KOMARI CRITICAL - 7/10 online - offline: .* offline=3;0;2;0;10 .*\n"},
      {{"--offline-warning", "3"}, 0,
       "KOMARI OK - 7/10 online \\| online=7;;;0;10 offline=3;3;;0;10 .*\n"},
      {{"--offline-warning", "@3:5"}, 1, "KOMARI WARNING - 7/10 online - offline: .*\n"},
      {{"--offline-warning=3", "--cpu-critical", "0"}, 2,
       "KOMARI CRITICAL - 7/10 online - cpu: [^;|]+ and 2 more \\| .* cpu=[0-9.]+%;;0;0;100 .*\n"},
      {{"--offline-warning=3", "--disk-warning", "0.25:"}, 0,
       "KOMARI OK - 7/10 online \\| .* disk=[0-9]+\\.[0-9][0-9]%;0.25:;;0;100 .*\n"},
      {{"--filter", "is:offline db"}, 1,
       "KOMARI WARNING - 0/1 online - offline: db-backup \\| online=0;;;0;1 offline=1;0;;0;1 "
       "expiry_days=-[0-9.]+;;\n"},
      {{"--offline-warning", "3", "--expiry-warning", "1000d"}, 1,
       "KOMARI WARNING - 7/10 online - expiry: (db-backup|lon-cache) expired, (db-backup|lon-cache) "
       "expired, win-build-02 [0-9]+d, .* and 3 more \\| .* expiry_days=-[0-9.]+;@~:1000;\n"},
      {{"--filter", "no-such-server"}, 3, "KOMARI UNKNOWN - no servers match the filter\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"check", "--url", sim.url()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ChildResult r = runTarn(args);
    // Set after the run, so that a failed expectation shows the line that was printed.
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, c.status);
    // The whole output has to match, final line end included, not just a part of it.
    EXPECT_THAT(r.out, MatchesRegex(c.lineRegex));
    EXPECT_EQ(r.err, "");
  }
}

TEST(CheckCommand, UnknownOnFailure) {
  SimProcess sim({"--nodes", "3"});
  // `fault` names an RPC method and what goes wrong with it, as in "common:getNodes=http:500";
  // `line` is the complete expected output.
  struct Case {
    const char* fault;  // empty for none
    std::vector<std::string> flags;
    std::string line;
  };
  // The escape character in the RPC message is expected back as "?". Flags are given with two
  // dashes but named with one in the messages. "5:2" is well formed and refused only for its
  // order, whereas "90%" and "3 days" fail as texts.
  const Case cases[] = {
      {"common:getNodes=http:500", {}, "KOMARI UNKNOWN - common:getNodes: HTTP 500\n"},
      {"common:getNodesLatestStatus=rpc:-32603:bo\x1b" "om", {},
       "KOMARI UNKNOWN - common:getNodesLatestStatus: RPC -32603: bo?om\n"},
      {"", {"--bogus"}, "KOMARI UNKNOWN - flag provided but not defined: -bogus\n"},
      {"", {"--cpu-warning"}, "KOMARI UNKNOWN - flag needs an argument: -cpu-warning\n"},
      {"", {"--timeout", "soon"}, "KOMARI UNKNOWN - invalid value \"soon\" for flag -timeout: parse error\n"},
      {"", {"--cpu-warning", "90%"},
       "KOMARI UNKNOWN - invalid value \"90%\" for flag -cpu-warning: want a range such as 10, "
       "10:, ~:10, 10:20 or @10:20\n"},
      {"", {"--offline-critical", "5:2"},
       "KOMARI UNKNOWN - invalid value \"5:2\" for flag -offline-critical: the start of the range "
       "is above its end\n"},
      {"", {"--expiry-warning", "3 days"},
       "KOMARI UNKNOWN - invalid value \"3 days\" for flag -expiry-warning: want a duration such "
       "as 7d, 36h or 1d12h\n"},
      {"", {"extra"}, "KOMARI UNKNOWN - unexpected argument \"extra\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The server is shared by all rows, so a fault from an earlier row has to be removed before
    // the next one runs.
    sim.setFault("clear");
    if (*c.fault != '\0') sim.setFault(c.fault);
    std::vector<std::string> args{"check", "--url", sim.url()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ChildResult r = runTarn(args);
    // Whatever the cause, the status is 3, so a check that could not be made is not mistaken for a
    // WARNING (1) or CRITICAL (2).
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
  }
}

// A server that never answers must not hold the monitoring system's worker:
// the check gives up after its time-out.
TEST(CheckCommand, HungServerIsUnknown) {
  // The fault is there from the start, given on the simulator's command line instead of through
  // setFault.
  SimProcess sim({"--nodes", "3", "--fault", "common:getNodes=hang"});
  const ChildResult r = runTarn({"check", "--url", sim.url(), "--timeout", "300ms"});
  EXPECT_EQ(r.status, 3);
  // Only the start is compared; the reason after the method name is left open.
  EXPECT_THAT(r.out, StartsWith("KOMARI UNKNOWN - common:getNodes: "));
  EXPECT_EQ(r.err, "");
}

// The site's address comes from a settings file, from the environment, or from nowhere, and then a
// settings file that cannot be parsed is tried.
TEST(CheckCommand, SettingsLayers) {
  SimProcess sim({"--nodes", "3"});
  const tarn::base::testing::TestDir dir;
  const std::string cfg = dir.file("config.json", "{\"url\": \"" + sim.url() + "\"}");
  const std::string broken = dir.file("broken.json", "{");

  const ChildResult fromFile = runTarn({"check", "--config", cfg});
  // A count of servers can only come from the simulator, so this line proves that the address in
  // the file was used.
  EXPECT_THAT(fromFile.out, StartsWith("KOMARI WARNING - 2/3 online - offline: "));
  const ChildResult fromEnv = runTarn({"check"}, {"TARN_URL=" + sim.url()});
  EXPECT_THAT(fromEnv.out, StartsWith("KOMARI WARNING - 2/3 online - offline: "));

  const ChildResult noURL = runTarn({"check"});
  EXPECT_EQ(noURL.status, 3);
  EXPECT_EQ(noURL.out,
            "KOMARI UNKNOWN - Komari URL is not set. Run `tarn config set url "
            "https://komari.example.com` or pass `--url https://komari.example.com`\n");

  // The address is given by flag, yet the broken file still fails the check: its settings are not
  // skipped silently.
  const ChildResult bad = runTarn({"check", "--url", sim.url()}, {"TARN_CONFIG=" + broken});
  EXPECT_EQ(bad.status, 3);
  EXPECT_THAT(bad.out, StartsWith("KOMARI UNKNOWN - parse config " + broken + ": "));

  // The help needs no settings and goes to standard output.
  const ChildResult help = runTarn({"check", "-h"}, {"TARN_CONFIG=" + broken});
  // The same broken file gave status 3 above.
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("tarn check - check the Komari servers for a monitoring system\n"));
  EXPECT_THAT(help.out, HasSubstr("\n  --offline-warning R "));
  EXPECT_EQ(help.err, "");
}

// A site without servers has nothing to call OK.
TEST(CheckCommand, NoServersIsUnknown) {
  SimProcess sim({"--nodes", "0"});
  // With a filter the message is still "no servers" and not "no servers match the filter", so an
  // empty site is told apart from a filter that finds nothing.
  for (const std::vector<std::string>& flags :
       {std::vector<std::string>{}, std::vector<std::string>{"--filter", "web"}}) {
    std::vector<std::string> args{"check", "--url", sim.url()};
    args.insert(args.end(), flags.begin(), flags.end());
    const ChildResult r = runTarn(args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "KOMARI UNKNOWN - no servers\n");
    EXPECT_EQ(r.err, "");
  }
}

// The command lines of the README's Nagios and Icinga 2 definitions, as their
// engines run them under systemd: no HOME, nothing in the environment but
// PATH (as `env -i PATH=...` leaves it), and so no settings folder.
std::vector<std::string> nagiosCommand(const std::string& readme) {
  std::smatch m;
  // "." stops at the line end, so the capture is the rest of the first line that has command_line
  // followed by a space.
  const std::regex line(R"(command_line +(.*))");
  // The empty result is caught by the caller's check on the number of words.
  if (!std::regex_search(readme, m, line)) return {};
  std::vector<std::string> words;
  std::istringstream in(m[1].str());
  // Words are split at white space and quotes are not interpreted, so an argument with a space in
  // it would come out as two.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Builds the command line in two steps: the quoted words of the `command = [...]` list, then a
// flag and its value for each `"flag" = "$name$"` pair in the block, in the order of the text.
// `vars` supplies the values by name.
std::vector<std::string> icingaCommand(const std::string& readme,
                                       const std::map<std::string, std::string>& vars) {
  const auto start = readme.find("object CheckCommand \"komari\" {");
  if (start == std::string::npos) return {};
  // The block ends at the first closing brace alone at the start of a line, so indented inner
  // braces do not cut it short.
  const std::string block = readme.substr(start, readme.find("\n}\n", start) - start);
  std::vector<std::string> words;
  std::smatch m;
  const std::regex command(R"(command = \[(.*)\])");
  if (!std::regex_search(block, m, command)) return {};
  // Kept in a variable because the regex iterator below points into it and would dangle on a
  // temporary.
  const std::string list = m[1].str();
  const std::regex quoted(R"re("([^"]*)")re");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    words.push_back((*it)[1].str());
  }
  // Takes only entries whose value is exactly one macro in lower case letters and underscores; an
  // entry with a fixed value is passed over.
  const std::regex argument(R"re("([^"]+)" = "\$([a-z_]+)\$")re");
  for (auto it = std::sregex_iterator(block.begin(), block.end(), argument);
       it != std::sregex_iterator(); ++it) {
    words.push_back((*it)[1].str());
    // at() throws for a name that `vars` lacks, so a new macro in the README fails the test
    // instead of dropping out unnoticed.
    words.push_back(vars.at((*it)[2].str()));
  }
  return words;
}

TEST(CheckCommand, ReadmeDefinitionsWithoutAHome) {
  SimProcess sim({"--nodes", "12", "--api-key", "monitoring-key"});
  const std::string readme =
      tarn::base::testing::readFile(std::string(TARN_SOURCE_DIR) + "/README.md");
  std::vector<std::string> nagios = nagiosCommand(readme);
  // An unreadable README or one without the definition gives no words; stopping here keeps
  // nagios[0] below valid.
  ASSERT_GE(nagios.size(), 2u);
  ASSERT_EQ(nagios[0], "/usr/bin/tarn");
  // The documented path is checked first and then replaced with the binary under test; the other
  // words stay as the README has them.
  nagios[0] = TARN_BINARY;
  for (std::string& w : nagios) {
    // Only a word that is the macro as a whole is replaced; "--url=$ARG1$" would reach tarn
    // unchanged.
    if (w == "$ARG1$") w = sim.url();
    if (w == "$ARG2$") w = "monitoring-key";
  }
  std::vector<std::string> icinga =
      icingaCommand(readme, {{"komari_url", sim.url()},
                             {"komari_api_key", "monitoring-key"},
                             {"komari_offline_critical", "2"},
                             {"komari_disk_warning", "90"}});
  // The same two guards as for Nagios, before the program's path is replaced.
  ASSERT_GE(icinga.size(), 2u);
  ASSERT_EQ(icinga[0], "/usr/bin/tarn");
  icinga[0] = TARN_BINARY;

  for (const auto& argv : {nagios, icinga}) {
    const ChildResult r = runChild(argv, {"PATH=/usr/bin:/bin"});
    SCOPED_TRACE(r.out);
    // Three servers are offline, above the 2 passed to Icinga; the Nagios line has to bring a
    // critical threshold of its own that three exceed.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, StartsWith("KOMARI CRITICAL - 7/10 online - offline: "));
    EXPECT_EQ(r.err, "");
  }
  // The key reached the site: the request log has it.
  EXPECT_THAT(sim.get("/__sim/requests"), HasSubstr("Bearer monitoring-key"));
}

}  // namespace
