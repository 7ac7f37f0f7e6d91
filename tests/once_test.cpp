// `tarn --once` end to end: the real binary against the simulated server,
// with a private HOME and no standard input.
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.hpp"
#include "child_process.hpp"
#include "fixed_reply_server.hpp"
#include "raw_reply_server.hpp"
#include "run_tarn.hpp"
#include "sim_process.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using tarn::testing::ChildResult;
using tarn::testing::runTarn;
using tarn::testing::SimProcess;

constexpr const char* kKey = "once-api-key-0123456789";

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(Once, GuestSummary) {
  SimProcess sim({"--nodes", "12"});
  const ChildResult r = runTarn({"--once", "--url", sim.url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(firstLine(r.out), StartsWith(""));
  EXPECT_THAT(firstLine(r.out), ::testing::EndsWith(" (" + sim.url() + ")"));
  EXPECT_THAT(r.out, HasSubstr("\nAuth: guest\n"));
  EXPECT_THAT(r.out, HasSubstr("\nVersion: "));
  EXPECT_THAT(r.out, HasSubstr("  RPC: 2.0\n"));
  EXPECT_THAT(r.out, ::testing::ContainsRegex("\nOnline: [0-9]+/[0-9]+\n"));
  EXPECT_THAT(r.out, ::testing::ContainsRegex("\n- web-01 +online +CPU +[0-9.]+% RAM +[0-9.]+% Disk"));
  EXPECT_THAT(r.out, Not(HasSubstr("internal-build")));  // hidden
  EXPECT_THAT(r.out, Not(HasSubstr("\x1b")));
}

// The node names of a summary, in the order printed.
std::vector<std::string> summaryNames(const std::string& out) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = out.find("\n- ", at)) != std::string::npos) {
    at += 3;
    names.push_back(out.substr(at, out.find(' ', at) - at));
  }
  return names;
}

TEST(Once, FilterAndSortPickAndOrderTheServers) {
  SimProcess sim({"--nodes", "12"});
  const std::vector<std::string> kByName{
      "frankfurt-storage-cluster-node-with-a-very-long-name-07", "spare-01", "web-01",
      "win-build-02", "东京-01", "香港-边缘节点-03"};
  const std::vector<std::string> kByNameReversed(kByName.rbegin(), kByName.rend());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"FilterWords", {"--filter", "is:offline ON"}, {}, {"lon-cache"}},
      {"FilterFromEnvironment", {}, {"TARN_FILTER=bsd"}, {"bsd-edge"}},
      {"FlagBeatsEnvironment", {"--filter", "gpu"}, {"TARN_FILTER=bsd"}, {"gpu-worker"}},
      // CJK names come after Latin ones, by their bytes.
      {"SortByName", {"--filter", "-0", "--sort", "name"}, {}, kByName},
      {"SortReversed",
       {"--filter", "-0", "--sort=name", "--sort-reverse"},
       {},
       kByNameReversed},
      {"SortFromEnvironment",
       {"--filter", "-0"},
       {"TARN_SORT=name", "TARN_SORT_REVERSE=1"},
       kByNameReversed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--once", "--url", sim.url()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = runTarn(args, c.env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(summaryNames(r.out), c.want);
    // The online count is still the whole site's.
    EXPECT_THAT(r.out, ::testing::ContainsRegex("\nOnline: [0-9]+/1[01]\n"));
  }
}

TEST(Once, UnknownSortKeyIsAUsageError) {
  const ChildResult r = runTarn({"--once", "--url", "http://127.0.0.1:9", "--sort", "load"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("tarn: unknown sort key \"load\": use server, name, status, cpu, "
                                "ram, disk, net, uptime, expiry\n\ntarn - Komari terminal UI\n"));
  const ChildResult fromEnv = runTarn({"--once", "--url", "http://127.0.0.1:9"}, {"TARN_SORT=load"});
  EXPECT_EQ(fromEnv.status, 1);
  EXPECT_EQ(fromEnv.err, "tarn: invalid config sort \"load\": use server, name, status, cpu, ram, "
                         "disk, net, uptime, expiry\n");
}

TEST(Once, WithAPIKey) {
  SimProcess sim({"--nodes", "12", "--api-key", kKey});
  const ChildResult r = runTarn({"--once", "--url", sim.url(), "--api-key", kKey});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\nAuth: logged in as "));
  EXPECT_THAT(r.out, Not(HasSubstr("Node detail: unavailable")));
  EXPECT_THAT(r.out, Not(HasSubstr("internal-build")));  // hidden by the admin list too

  sim.setFault("admin:listClients=http:500");
  const ChildResult failed = runTarn({"--once", "--url", sim.url(), "--api-key", kKey});
  ASSERT_EQ(failed.status, 0) << failed.err;
  EXPECT_THAT(failed.out, HasSubstr("\nNode detail: unavailable (admin:listClients: HTTP 500)\n"));
}

TEST(Once, FailingCalls) {
  SimProcess sim({"--nodes", "3"});
  struct Case {
    const char* fault;
    const char* err;  // whole standard error
  };
  const Case cases[] = {
      {"common:getNodes=http:500", "tarn: common:getNodes: HTTP 500\n"},
      {"common:getNodes=rpc:-32603:boom", "tarn: common:getNodes: RPC -32603: boom\n"},
      {"common:getNodes=no-result", "tarn: common:getNodes: empty result\n"},
      {"common:getNodesLatestStatus=http:502", "tarn: common:getNodesLatestStatus: HTTP 502\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    sim.setFault("clear");
    sim.setFault(c.fault);
    const ChildResult r = runTarn({"--once", "--url", sim.url()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }

  sim.setFault("clear");
  sim.setFault("common:getNodes=malformed");
  const ChildResult malformed = runTarn({"--once", "--url", sim.url()});
  EXPECT_EQ(malformed.status, 1);
  EXPECT_THAT(malformed.err, StartsWith("tarn: common:getNodes: decode response: "));

  // Neither way to the public settings works: the summary still comes, with
  // the default site name.
  sim.setFault("clear");
  sim.setFault("common:getPublicInfo=http:500");
  sim.setFault("public=http:404");
  const ChildResult noPublic = runTarn({"--once", "--url", sim.url()});
  ASSERT_EQ(noPublic.status, 0) << noPublic.err;
  EXPECT_EQ(firstLine(noPublic.out), "Komari (" + sim.url() + ")");
}

TEST(Once, TimeOut) {
  SimProcess sim({"--nodes", "3", "--fault", "common:getNodes=hang"});
  const auto started = std::chrono::steady_clock::now();
  const ChildResult r = runTarn({"--once", "--url", sim.url(), "--timeout", "500ms"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("tarn: common:getNodes: "));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(Once, PasswordIsMaskedInTheTitle) {
  SimProcess sim({"--nodes", "3"});
  const std::string hostPort = sim.url().substr(std::string("http://").size());
  const ChildResult r = runTarn({"--once", "--url", "http://alice:pa55word@" + hostPort + "/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(firstLine(r.out), ::testing::EndsWith(" (http://alice:xxxxx@" + hostPort + ")"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("pa55word")));
}

TEST(Once, OlderServerShapes) {
  SimProcess sim({"--nodes", "12", "--time-format", "offset", "--traffic-names", "out-in",
                  "--no-public-info-method", "--legacy-permission-error", "--no-list-clients"});
  const ChildResult r = runTarn({"--once", "--url", sim.url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::ContainsRegex("\n- web-01 +online "));
}

// Server texts reach the terminal cleaned: no escape sequences, no bells,
// no line breaks of their own.
TEST(Once, ControlCharactersAreCleaned) {
  tarn::testing::FixedServer server(
      {
          {"common:getPublicInfo", R"({"result":{"sitename":"Evil\u001b]0;pwned\u0007Site"}})"},
          {"common:getNodes",
           R"({"result":{"u1":{"uuid":"u1","name":"red\u001b[31mnode\r\nfake line",)"
           R"("ipv4":"192.0.2.1\u001b[2J"}}})"},
          {"common:getNodesLatestStatus", R"({"result":{"u1":{"online":true,"cpu":5}}})"},
          {"common:getVersion", R"({"result":{"version":"1.4\u009b0m","hash":"x"}})"},
          {"rpc.version", R"({"result":"2.0"})"},
          {"common:getMe", R"({"result":{"logged_in":true,"username":"root\u001b[1m"}})"},
          {"rpc.methods", R"({"result":[]})"},
      },
      "");
  const ChildResult r = runTarn({"--once", "--url", server.url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("\x1b")));
  EXPECT_THAT(r.out, Not(HasSubstr("\a")));
  EXPECT_THAT(r.out, Not(HasSubstr("\r")));
  EXPECT_THAT(r.out, Not(HasSubstr("\xc2\x9b")));
  EXPECT_EQ(firstLine(r.out), "Evil?]0;pwned?Site (" + server.url() + ")");
  EXPECT_THAT(r.out, HasSubstr("\nVersion: 1.4?0m  RPC: 2.0\n"));
  EXPECT_THAT(r.out, HasSubstr("\nAuth: logged in as root?[1m\n"));
  EXPECT_THAT(r.out, HasSubstr("\n- red?[31mnode  fake line"));
  EXPECT_THAT(r.out, HasSubstr("  ip4 192.0.2.1?[2J"));

  // An error message from the server goes to standard error cleaned too.
  tarn::testing::FixedServer failing(
      {{"common:getNodes", R"({"error":{"code":1,"message":"bad\u001b[2Jthing"}})"}}, "");
  const ChildResult failed = runTarn({"--once", "--url", failing.url()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "tarn: common:getNodes: RPC 1: bad?[2Jthing\n");
}

// Marks, joiners and selectors take no column, so the columns after a name
// line up; the bidi controls, which would reorder the line on a terminal,
// are cleaned like control characters, in `check` too.
TEST(Once, NamesWithMarksLineUpAndBidiControlsAreCleaned) {
  tarn::testing::FixedServer server(
      {
          {"common:getNodes",
           R"({"result":{)"
           R"("u1":{"uuid":"u1","name":"Zu\u0308rich","weight":1},)"
           R"("u2":{"uuid":"u2","name":"\u0e17\u0e35\u0e48\u0e19\u0e35\u0e48","weight":2},)"
           R"("u3":{"uuid":"u3","name":"a\u200bb\u200cc\u200dd\ufe0f","weight":3},)"
           R"("u4":{"uuid":"u4","name":"evil\u202egnp.exe\u2066x\u2069\u200f","weight":4}}})"},
          {"common:getNodesLatestStatus", R"({"result":{}})"},
          {"common:getVersion", R"({"result":{"version":"1.4.3","hash":"x"}})"},
          {"rpc.version", R"({"result":"2.0"})"},
          {"common:getMe", R"({"result":{"logged_in":false}})"},
          {"rpc.methods", R"({"result":[]})"},
      },
      "");
  const ChildResult once = runTarn({"--once", "--url", server.url()});
  ASSERT_EQ(once.status, 0) << once.err;
  // Each name is padded to 36 columns, then the state.
  const std::string state = " offline CPU ";
  EXPECT_THAT(once.out, HasSubstr("\n- Zu\u0308rich" + std::string(30, ' ') + state));
  EXPECT_THAT(once.out, HasSubstr("\n- \u0e17\u0e35\u0e48\u0e19\u0e35\u0e48" +
                                  std::string(34, ' ') + state));
  EXPECT_THAT(once.out,
              HasSubstr("\n- a\u200bb\u200cc\u200dd\ufe0f" + std::string(32, ' ') + state));
  EXPECT_THAT(once.out, HasSubstr("\n- evil?gnp.exe?x??" + std::string(20, ' ') + state));

  const ChildResult check = runTarn({"check", "--url", server.url()});
  EXPECT_THAT(check.out, HasSubstr("evil?gnp.exe?x??"));
  for (const char* bidi : {"\u202e", "\u2066", "\u2069", "\u200f"}) {
    EXPECT_THAT(once.out, Not(HasSubstr(bidi)));
    EXPECT_THAT(check.out, Not(HasSubstr(bidi)));
  }
}

TEST(Once, HugeAnnouncedReplyFailsWithAMessage) {
  // Reserving room for the announced body once ended tarn with bad_alloc.
  const tarn::testing::RawReplyServer server(tarn::testing::RawReplyServer::reply(
      200, "Content-Type: application/json\r\nContent-Length: 100000000000000000\r\n", "{}"));
  const ChildResult r = runTarn({"--once", "--url", server.url()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarn: common:getNodes: reply larger than 256 MiB\n");
  EXPECT_EQ(r.out, "");
}

TEST(Once, ErrorsThatLeaveTheUserGuessingGetAHint) {
  using tarn::testing::RawReplyServer;
  SimProcess privateSite({"--nodes", "3", "--private-site"});
  SimProcess hung({"--nodes", "3", "--fault", "common:getNodes=hang"});
  const tarn::testing::FixedServer nothing({}, "");  // every method: HTTP 404
  const RawReplyServer html(RawReplyServer::reply(
      200, "Content-Type: text/html\r\nContent-Length: 19\r\n", "<html>login</html>\n"));
  const RawReplyServer denied(RawReplyServer::reply(
      403, "Content-Type: text/html\r\nContent-Length: 19\r\n", "<html>login</html>\n"));
  // Redirects are never followed; the target is named, its password masked.
  const RawReplyServer moved(RawReplyServer::reply(
      301, "Location: https://ops:hunter2@komari.example.com/api/rpc2\r\nContent-Length: 0\r\n",
      ""));
  const RawReplyServer toLogin(
      RawReplyServer::reply(302, "Location: /login?next=%2F\r\nContent-Length: 0\r\n", ""));
  const std::string plainHostPort = privateSite.url().substr(std::string("http://").size());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // the first line, whole
    std::string hint;     // the start of the second line
  };
  const Case cases[] = {
      {"private site",
       {"--url", privateSite.url()},
       "tarn: common:getNodes: HTTP 401: Private site is enabled, please login first.",
       "tarn: hint: this site needs an API key: pass --api-key KEY"},
      {"private site, key refused",
       {"--url", privateSite.url(), "--api-key", "wrong-key"},
       "tarn: common:getNodes: HTTP 401: Private site is enabled, please login first.",
       "tarn: hint: the server refused the API key"},
      {"not found",
       {"--url", nothing.url()},
       "tarn: common:getNodes: HTTP 404",
       "tarn: hint: nothing answered at " + nothing.url() + "/api/rpc2: check the Komari URL"},
      {"an HTML page",
       {"--url", html.url()},
       "",
       "tarn: hint: " + html.url() + "/api/rpc2 did not answer with JSON: it is not a Komari server"},
      {"an HTML error page",
       {"--url", denied.url()},
       "tarn: common:getNodes: HTTP 403",
       "tarn: hint: " + denied.url() + "/api/rpc2 answered with an HTML page"},
      {"a redirect that keeps the endpoint",
       {"--url", moved.url()},
       "tarn: common:getNodes: HTTP 301: redirected to "
       "https://ops:xxxxx@komari.example.com/api/rpc2",
       "tarn: hint: tarn does not follow redirects: the Komari URL may need https:// or a path; "
       "try --url https://ops:xxxxx@komari.example.com\n"},
      {"a redirect elsewhere",
       {"--url", toLogin.url()},
       "tarn: common:getNodes: HTTP 302: redirected to " + toLogin.url() + "/login?next=%2F",
       "tarn: hint: tarn does not follow redirects: the Komari URL may need https:// or a path, "
       "or an access proxy in front of the site wants credentials (see --header)\n"},
      {"a time-out",
       {"--url", hung.url(), "--timeout", "400ms"},
       "tarn: common:getNodes: context deadline exceeded",
       "tarn: hint: no reply from " + hung.url() + "/api/rpc2 within the time-out of 400ms"},
      {"no scheme, plain http server",
       {"--url", plainHostPort},
       "",
       "tarn: hint: the URL has no scheme, so https:// was assumed; \"wrong version number\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--once"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = runTarn(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const auto lineEnd = r.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << r.err;
    if (!c.message.empty()) {
      EXPECT_EQ(r.err.substr(0, lineEnd), c.message);
    }
    const std::string hint = r.err.substr(lineEnd + 1);
    EXPECT_THAT(hint, StartsWith(c.hint)) << r.err;
    EXPECT_EQ(std::count(hint.begin(), hint.end(), '\n'), 1) << "one line of help";
  }
}

TEST(Once, HintsNeverShowThePasswordOfTheURL) {
  using tarn::testing::RawReplyServer;
  SimProcess hung({"--nodes", "3", "--fault", "common:getNodes=hang"});
  const tarn::testing::FixedServer nothing({}, "");  // every method: HTTP 404
  const RawReplyServer html(RawReplyServer::reply(
      200, "Content-Type: text/html\r\nContent-Length: 19\r\n", "<html>login</html>\n"));
  const RawReplyServer denied(RawReplyServer::reply(
      403, "Content-Type: text/html\r\nContent-Length: 19\r\n", "<html>login</html>\n"));
  // Redirects are never followed; the target is named, its password masked.
  const RawReplyServer moved(RawReplyServer::reply(
      301, "Location: https://ops:hunter2@komari.example.com/api/rpc2\r\nContent-Length: 0\r\n",
      ""));
  const RawReplyServer toLogin(
      RawReplyServer::reply(302, "Location: /login?next=%2F\r\nContent-Length: 0\r\n", ""));
  // "http://127.0.0.1:port" with user information put in front of the host.
  const auto withUser = [](const std::string& url, const char* userInfo) {
    return "http://" + std::string(userInfo) + "@" + url.substr(std::string("http://").size());
  };
  const struct {
    const char* name;
    std::string url;
    std::vector<std::string> extra;
    std::string hint;  // the start of the second line
  } cases[] = {
      {"not found", withUser(nothing.url(), "ops:s3cret"), {},
       "tarn: hint: nothing answered at " + withUser(nothing.url(), "ops:xxxxx") + "/api/rpc2:"},
      {"an HTML page", withUser(html.url(), "ops:s3cret"), {},
       "tarn: hint: " + withUser(html.url(), "ops:xxxxx") + "/api/rpc2 did not answer with JSON"},
      {"an HTML error page", withUser(denied.url(), "ops:s3cret"), {},
       "tarn: hint: " + withUser(denied.url(), "ops:xxxxx") + "/api/rpc2 answered with an HTML"},
      {"a time-out", withUser(hung.url(), "ops:s3cret"), {"--timeout", "400ms"},
       "tarn: hint: no reply from " + withUser(hung.url(), "ops:xxxxx") + "/api/rpc2 within"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--once", "--url", c.url};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ChildResult r = runTarn(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, Not(HasSubstr("s3cret")));
    const auto lineEnd = r.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << r.err;
    EXPECT_THAT(r.err.substr(lineEnd + 1), StartsWith(c.hint)) << r.err;
  }
}

TEST(Once, AKeyOverPlainHTTPToAnotherHostIsWarnedOf) {
  SimProcess sim({"--nodes", "3", "--api-key", kKey});
  const std::string port = std::to_string(sim.port());
  // libcurl takes every name under "localhost." to this machine itself, so a
  // name there stands in for another host without leaving it; only
  // "localhost" and loopback literals count as this machine for the warning.
  const std::string remote = "http://komari.localhost:" + port;
  const std::string warning =
      "tarn: warning: the API key goes to komari.localhost over plain http, readable by anyone "
      "on the way; use an https:// URL\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"--once", {"--once", "--url", remote, "--api-key", kKey}, warning},
      {"--json", {"--once", "--json", "--url", remote, "--api-key", kKey}, warning},
      {"check", {"check", "--url", remote, "--api-key", kKey}, warning},
      {"no key", {"--once", "--url", remote}, ""},
      {"localhost", {"--once", "--url", "http://LocalHost:" + port, "--api-key", kKey}, ""},
      {"an IPv4 loopback literal", {"--once", "--url", sim.url(), "--api-key", kKey}, ""},
      {"a short IPv4 loopback literal", {"--once", "--url", "http://127.1:" + port, "--api-key", kKey},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult r = runTarn(c.args);
    EXPECT_NE(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Once, APIKeyWithControlCharactersIsRefused) {
  SimProcess sim({"--nodes", "3"});
  for (const char* key : {"abc\r\nX-Injected: 1", "abc\x01" "def", "tab\tinside"}) {
    SCOPED_TRACE(key);
    const ChildResult r = runTarn({"--once", "--url", sim.url(), "--api-key", key});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tarn: invalid API key: it contains a line break or another control character\n");
  }
  EXPECT_EQ(sim.requests(), 0);
}

// How many times `needle` occurs in `haystack`.
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// The headers of the settings file, TARN_HEADER and --header, a later layer
// replacing an earlier header of the same name, go with every request of
// the summary and of the check alike.
TEST(Once, ExtraHeadersGoWithEveryRequest) {
  // Without the public-information method the batch is followed by
  // GET /api/public.
  SimProcess sim({"--nodes", "3", "--no-public-info-method"});
  const tarn::base::testing::TestDir dir;
  const std::string settings =
      dir.file("config.json", R"({"headers":{"X-From-File":"file","X-Shared":"file"}})");
  const std::vector<std::string> access{"--url", sim.url(), "--config", settings,
                                        "--header", "x-shared: flag",
                                        "--header", "CF-Access-Client-Id: id-1"};
  for (const char* command : {"--once", "check"}) {
    SCOPED_TRACE(command);
    sim.reset();
    std::vector<std::string> args{command};
    args.insert(args.end(), access.begin(), access.end());
    const ChildResult r = runTarn(args, {"TARN_HEADER=X-From-Env: env"});
    ASSERT_LT(r.status, 2) << r.out << r.err;  // the check may warn of offline servers
    const std::string log = sim.get("/__sim/requests");
    const std::size_t requests = occurrences(log, R"("path":)");
    ASSERT_GT(requests, 1U) << log;
    for (const char* want : {R"("X-From-File":"file")", R"("X-Shared":"flag")",
                             R"("CF-Access-Client-Id":"id-1")", R"("X-From-Env":"env")"}) {
      EXPECT_EQ(occurrences(log, want), requests) << want;
    }
    EXPECT_THAT(log, Not(HasSubstr(R"("X-Shared":"file")")));
  }
}

TEST(Once, BadExtraHeadersAreRefused) {
  SimProcess sim({"--nodes", "3"});
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"--header", "Bad Name: x"},
       "tarn: invalid header name \"Bad…\": a name is letters, digits and !#$%&'*+-.^_`|~\n"},
      {{"--header", "X-Token: a\x01" "b"},
       "tarn: invalid value for header \"X-Token\": it contains a line break or another control "
       "character\n"},
      {{"--header", "Authorization: Basic eDp5", "--api-key", "k"},
       "tarn: header \"Authorization\" cannot be used together with an API key\n"},
      {{"--header", "authorization: Basic eDp5", "--api-key", "k"},
       "tarn: header \"Authorization\" cannot be used together with an API key\n"},
      {{"--header", "X-\x7f" "Bad: x"},
       "tarn: invalid header name \"X-…\": a name is letters, digits and !#$%&'*+-.^_`|~\n"},
      {{"--header", ": x"},
       "tarn: invalid header name \"\": a name is letters, digits and !#$%&'*+-.^_`|~\n"},
      {{"--header", "no colon"}, "tarn: invalid --header: want \"Name: value\"\n"},
      {{"--header", "X-A: a", "--header", "no colon"},
       "tarn: invalid --header (number 2 of 2): want \"Name: value\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    std::vector<std::string> args{"--once", "--url", sim.url()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = runTarn(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(sim.requests(), 0);
  // Authorization of the proxy's own is fine without an API key.
  EXPECT_EQ(runTarn({"--once", "--url", sim.url(), "--header", "Authorization: Basic eDp5"}).status, 0);
}

// A mistyped header is reported by its name, never with its value, which
// is a credential: a monitoring engine stores what the check prints, and a
// terminal's scrollback keeps the rest. Every command, every source.
TEST(Once, MistypedHeadersKeepTheirValuesOut) {
  SimProcess sim({"--nodes", "3"});
  const tarn::base::testing::TestDir dir;
  const std::string badName = dir.file("name.json", R"({"headers":{"X-Token=SUPER:SECRET":"v"}})");
  const std::string badValue =
      dir.file("value.json", R"({"headers":{"X-Token":"SUPERSECRET\u0001"}})");
  struct Source {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string message;
  };
  const Source sources[] = {
      {{"--header", "X-Token=SUPERSECRET"}, {}, "invalid --header: want \"Name: value\""},
      {{"--header", "X-Token SUPER:SECRET"}, {},
       "invalid header name \"X-Token…\": a name is letters, digits and !#$%&'*+-.^_`|~"},
      {{}, {"TARN_HEADER=X-Token=SUPERSECRET"}, "invalid TARN_HEADER: want \"Name: value\""},
      {{"--config", badName}, {},
       "invalid header name \"X-Token…\": a name is letters, digits and !#$%&'*+-.^_`|~"},
      {{"--config", badValue}, {},
       "invalid value for header \"X-Token\": it contains a line break or another control "
       "character"},
  };
  const std::vector<std::string> commands[] = {{"--once"}, {"--once", "--json"}, {"check"}, {}};
  for (const Source& source : sources) {
    for (const auto& command : commands) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"--url", sim.url()});
      args.insert(args.end(), source.args.begin(), source.args.end());
      SCOPED_TRACE(::testing::PrintToString(args));
      const ChildResult r = runTarn(args, source.env);
      EXPECT_THAT(r.out + r.err, Not(HasSubstr("SECRET")));
      if (!command.empty() && command.front() == "check") {
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "KOMARI UNKNOWN - " + source.message + "\n");
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tarn: " + source.message + "\n");
      }
    }
  }
  EXPECT_EQ(sim.requests(), 0);
}

}  // namespace
