// The Komari client against the simulated server over loopback HTTP: what it
// sends, how it reads every reply shape, how it fails, and how it reuses
// connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "testing/test_support.hpp"
#include "komari/client.hpp"
#include "tarn/json_report.hpp"
#include "fixed_reply_server.hpp"
#include "raw_reply_server.hpp"
#include "sim_process.hpp"

namespace tarn::komari {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using tarn::testing::SimProcess;

constexpr const char* kKey = "test-api-key-0123456789";

// One request as the simulator logged it.
struct Logged {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  const std::string* header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
  // The JSON-RPC method named in the body, or empty.
  std::string rpcMethod() const {
    auto all = rpcMethods();
    return all.size() == 1 && !batch() ? all.front() : std::string();
  }
  // The JSON-RPC methods of the body: the one of a request on its own, or
  // those of a batch's elements in order.
  std::vector<std::string> rpcMethods() const {
    simdjson::dom::parser p;
    simdjson::dom::element e;
    if (p.parse(body).get(e)) return {};
    std::vector<std::string> out;
    auto add = [&](simdjson::dom::element request) {
      std::string_view m;
      if (!request["method"].get(m)) out.emplace_back(m);
    };
    if (e.is_array()) {
      for (auto request : e.get_array()) add(request);
    } else {
      add(e);
    }
    return out;
  }
  bool batch() const { return body.starts_with("["); }
};

std::vector<Logged> requests(const SimProcess& sim) {
  const std::string text = sim.get("/__sim/requests");
  simdjson::dom::parser p;
  std::vector<Logged> out;
  simdjson::dom::array list = p.parse(text).get_array().value();
  for (simdjson::dom::element r : list) {
    Logged l;
    l.method = std::string(r["method"].get_string().value());
    l.path = std::string(r["path"].get_string().value());
    l.body = std::string(r["body"].get_string().value());
    simdjson::dom::object headers = r["headers"].get_object().value();
    for (auto [k, v] : headers) {
      std::string name(k);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      l.headers[name] = std::string(v.get_string().value());
    }
    out.push_back(std::move(l));
  }
  return out;
}

// Each exchange of the log as the methods it carried: one for a request on
// its own, the elements' for a batch (in brackets).
std::vector<std::string> exchanges(const std::vector<Logged>& log) {
  std::vector<std::string> out;
  for (const auto& l : log) {
    if (l.path == "/api/public") {
      out.push_back("GET /api/public");
      continue;
    }
    std::string text;
    for (const auto& m : l.rpcMethods()) text += (text.empty() ? "" : " ") + m;
    out.push_back(l.batch() ? "[" + text + "]" : text);
  }
  return out;
}

Client makeClient(const std::string& url, const std::string& key = "",
                  base::Duration timeout = 10 * base::kSecond) {
  auto c = NewClientWithOptions(url, key, timeout);
  if (!c) throw std::runtime_error(c.error().message);
  return std::move(*c);
}

base::Context bg() { return base::Context::background(); }

TEST(KomariClient, AuthorizationHeader) {
  SimProcess sim({"--nodes", "3", "--api-key", kKey, "--no-public-info-method"});
  struct Case {
    const char* name;
    std::string key;
    const char* want;  // header value, or null for none
  };
  const Case cases[] = {
      {"key", kKey, "Bearer test-api-key-0123456789"},
      {"key with blanks around", std::string("  ") + kKey + "\t", "Bearer test-api-key-0123456789"},
      {"empty key", "", nullptr},
      {"key of blanks", "   ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.reset();
    Client client = makeClient(sim.url(), c.key);
    ASSERT_TRUE(client.Version(bg()));
    ASSERT_TRUE(client.GetPublicInfo(bg()));  // falls back to GET /api/public
    auto log = requests(sim);
    ASSERT_EQ(log.size(), 3u);
    for (const auto& l : log) {
      SCOPED_TRACE(l.path);
      const std::string* auth = l.header("authorization");
      if (c.want == nullptr) {
        EXPECT_EQ(auth, nullptr);
      } else {
        ASSERT_NE(auth, nullptr);
        EXPECT_EQ(*auth, c.want);
      }
    }
  }
}

TEST(KomariClient, RequestBodiesAndHeaders) {
  SimProcess sim({"--nodes", "3"});
  Client client = makeClient(sim.url());
  const std::string u = "uuid-\"x\"";
  struct Case {
    const char* name;
    std::function<bool()> call;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"version", [&] { return client.Version(bg()).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getVersion","params":{},"id":1})"},
      {"me", [&] { return client.Me(bg()).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getMe","params":{},"id":1})"},
      {"rpc version", [&] { return client.RPCVersion(bg()).has_value(); },
       R"({"jsonrpc":"2.0","method":"rpc.version","params":null,"id":1})"},
      {"methods", [&] { return client.Methods(bg(), false).has_value(); },
       R"({"jsonrpc":"2.0","method":"rpc.methods","params":{"internal":false},"id":1})"},
      {"methods internal", [&] { return client.Methods(bg(), true).has_value(); },
       R"({"jsonrpc":"2.0","method":"rpc.methods","params":{"internal":true},"id":1})"},
      {"nodes", [&] { return client.Nodes(bg()).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getNodes","params":{},"id":1})"},
      {"latest", [&] { return client.LatestStatus(bg()).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getNodesLatestStatus","params":{},"id":1})"},
      {"recent", [&] { return client.RecentStatus(bg(), u).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getNodeRecentStatus","params":{"uuid":"uuid-\"x\""},"id":1})"},
      {"load defaults", [&] { return client.LoadRecords(bg(), "u", 0, "", 0).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getRecords","params":{"hours":1,"load_type":"all","type":"load","uuid":"u"},"id":1})"},
      {"load given", [&] { return client.LoadRecords(bg(), "u", 24, "cpu", 500).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getRecords","params":{"hours":24,"load_type":"cpu","maxCount":500,"type":"load","uuid":"u"},"id":1})"},
      {"load negative hours", [&] { return client.LoadRecords(bg(), "u", -3, "", -1).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getRecords","params":{"hours":1,"load_type":"all","maxCount":-1,"type":"load","uuid":"u"},"id":1})"},
      {"ping defaults", [&] { return client.PingRecords(bg(), "u", 0, 0, 0).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getRecords","params":{"hours":1,"type":"ping","uuid":"u"},"id":1})"},
      {"ping all tasks", [&] { return client.PingRecords(bg(), "u", 4, -1, 100).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getRecords","params":{"hours":4,"maxCount":100,"task_id":-1,"type":"ping","uuid":"u"},"id":1})"},
      {"public info", [&] { return client.GetPublicInfo(bg()).has_value(); },
       R"({"jsonrpc":"2.0","method":"common:getPublicInfo","params":{},"id":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.reset();
    ASSERT_TRUE(c.call());
    auto log = requests(sim);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/api/rpc2");
    EXPECT_EQ(log[0].body, c.body);
    ASSERT_NE(log[0].header("content-type"), nullptr);
    EXPECT_EQ(*log[0].header("content-type"), "application/json");
    ASSERT_NE(log[0].header("accept"), nullptr);
    EXPECT_EQ(*log[0].header("accept"), "application/json");
    EXPECT_EQ(log[0].header("authorization"), nullptr);
  }
}

TEST(KomariClient, PublicInfoFallback) {
  SimProcess sim({"--nodes", "3", "--no-public-info-method"});
  Client client = makeClient(sim.url());
  auto info = client.GetPublicInfo(bg());
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->SiteName.empty(), false);
  auto log = requests(sim);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rpcMethod(), "common:getPublicInfo");
  EXPECT_EQ(log[1].method, "GET");
  EXPECT_EQ(log[1].path, "/api/public");
  EXPECT_EQ(log[1].header("accept"), nullptr);
  EXPECT_EQ(log[1].body, "");

  struct Case {
    const char* name;
    const char* fault;
    const char* want;  // whole message, or a prefix when ending with "..."
    bool ok = false;
  };
  const Case cases[] = {
      {"HTTP 404", "public=http:404", "GET /api/public: HTTP 404"},
      {"status error", "public=rpc:1:site is closed", "GET /api/public: site is closed"},
      {"status error without message", "public=rpc:1:", "GET /api/public: "},
      {"malformed", "public=malformed", "decode /api/public: ..."},
      {"bad type", "public=bad-type", "decode /api/public: ..."},
      {"dropped", "public=drop", "GET /api/public: ..."},
      {"no data", "public=no-result", "", true},
      {"null data", "public=null-result", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.setFault("clear");
    sim.setFault(c.fault);
    auto got = client.GetPublicInfo(bg());
    if (c.ok) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->SiteName, "");
      continue;
    }
    ASSERT_FALSE(got);
    std::string want = c.want;
    if (want.ends_with("...")) {
      EXPECT_THAT(got.error().message, StartsWith(want.substr(0, want.size() - 3)));
      EXPECT_GT(got.error().message.size(), want.size() - 3);
    } else {
      EXPECT_EQ(got.error().message, want);
    }
  }
}

TEST(KomariClient, ShapeSwitches) {
  SimProcess sim({"--nodes", "12", "--api-key", kKey});
  Client client = makeClient(sim.url(), kKey);
  auto nodes = client.Nodes(bg());
  ASSERT_TRUE(nodes);
  const std::string web = "web-01";
  std::string uuid;
  for (const auto& [k, n] : *nodes) {
    if (n.Name == web) uuid = k;
  }
  ASSERT_FALSE(uuid.empty());

  for (const char* format : {"utc-nanos", "offset", "space"}) {
    SCOPED_TRACE(format);
    sim.setOption(std::string("time-format=") + format);
    auto st = client.LatestStatus(bg());
    ASSERT_TRUE(st) << st.error().message;
    ASSERT_TRUE(st->count(uuid));
    EXPECT_TRUE(st->at(uuid).Time.valid);
    auto n = client.Nodes(bg());
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->at(uuid).CreatedAt.valid);
    auto recs = client.LoadRecords(bg(), uuid, 1, "", 0);
    ASSERT_TRUE(recs) << recs.error().message;
    ASSERT_FALSE(recs->Records.empty());
    EXPECT_TRUE(recs->Records.front().Time.valid);
    EXPECT_TRUE(recs->From.valid);
  }
  sim.setOption("time-format=utc-nanos");

  sim.setOption("load-records=grouped");
  auto grouped = client.LoadRecords(bg(), uuid, 4, "", 0);
  sim.setOption("load-records=list");
  auto listed = client.LoadRecords(bg(), uuid, 4, "", 0);
  ASSERT_TRUE(grouped);
  ASSERT_TRUE(listed);
  EXPECT_FALSE(grouped->Records.empty());
  EXPECT_EQ(grouped->Records.size(), listed->Records.size());
  EXPECT_EQ(grouped->Count, static_cast<std::int64_t>(grouped->Records.size()));

  sim.setOption("traffic-names=out-in");
  auto renamed = client.LatestStatus(bg());
  ASSERT_TRUE(renamed);
  const komari::Status& s = renamed->at(uuid);
  EXPECT_GT(s.NetTotalUpAlias, 0);
  EXPECT_EQ(s.NetTotalUp, s.NetTotalUpAlias);
  EXPECT_EQ(s.NetTotalDown, s.NetDownAlias);
  // Load records get no such fill.
  auto renamedRecs = client.LoadRecords(bg(), uuid, 1, "", 0);
  ASSERT_TRUE(renamedRecs);
  ASSERT_FALSE(renamedRecs->Records.empty());
  EXPECT_EQ(renamedRecs->Records.back().NetTotalUp, 0);
  sim.setOption("traffic-names=up-down");

  // Admin nodes come as a list keyed by uuid.
  auto admin = client.AdminClients(bg());
  ASSERT_TRUE(admin) << admin.error().message;
  EXPECT_EQ(admin->size(), 12u);
  EXPECT_FALSE(admin->at(uuid).Token.empty());

  Client guest = makeClient(sim.url());
  auto denied = guest.AdminClients(bg());
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().message, "admin:listClients: RPC -32041: Permission denied");
  sim.setOption("legacy-permission-error=true");
  denied = guest.AdminClients(bg());
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().message, "admin:listClients: RPC 401: Unauthorized");
  sim.setOption("legacy-permission-error=false");

  sim.setOption("list-clients=false");
  auto missing = client.AdminClients(bg());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "admin:listClients: RPC -32601: method not found");
  sim.setOption("list-clients=true");

  sim.setOption("private-site=true");
  auto privateNodes = guest.Nodes(bg());
  ASSERT_FALSE(privateNodes);
  // The server's own words come after the status, and the hint says what helps.
  EXPECT_EQ(privateNodes.error().message,
            "common:getNodes: HTTP 401: Private site is enabled, please login first.");
  EXPECT_THAT(privateNodes.error().hint, HasSubstr("this site needs an API key"));
  auto privateInfo = guest.GetPublicInfo(bg());
  ASSERT_TRUE(privateInfo) << privateInfo.error().message;
  EXPECT_TRUE(privateInfo->PrivateSite);
  EXPECT_TRUE(client.Nodes(bg()));  // the key still gets in
}

TEST(KomariClient, RecentAndPingRecords) {
  SimProcess sim({"--nodes", "3"});
  Client client = makeClient(sim.url());
  auto nodes = client.Nodes(bg());
  ASSERT_TRUE(nodes);
  const std::string uuid = nodes->begin()->first;
  auto recent = client.RecentStatus(bg(), uuid);
  ASSERT_TRUE(recent) << recent.error().message;
  EXPECT_EQ(recent->Count, static_cast<std::int64_t>(recent->Records.size()));
  auto ping = client.PingRecords(bg(), uuid, 1, -1, 0);
  ASSERT_TRUE(ping) << ping.error().message;
  EXPECT_FALSE(ping->Records.empty());
  EXPECT_FALSE(ping->Tasks.empty());
  auto unknown = client.RecentStatus(bg(), "no-such-node");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->Count, 0);
}

TEST(KomariClient, FailingMethods) {
  SimProcess sim({"--nodes", "3", "--api-key", kKey});
  Client client = makeClient(sim.url(), kKey);
  struct Case {
    const char* fault;
    const char* want;  // whole message; a prefix when ending with "..."; null for success
  };
  const Case cases[] = {
      {"common:getNodes=http:500", "common:getNodes: HTTP 500"},
      {"common:getNodes=http:404", "common:getNodes: HTTP 404"},
      {"common:getNodes=rpc:-32603:boom", "common:getNodes: RPC -32603: boom"},
      {"common:getNodes=malformed", "common:getNodes: decode response: ..."},
      {"common:getNodes=no-result", "common:getNodes: empty result"},
      {"common:getNodes=bad-type", "common:getNodes: decode result: ..."},
      {"common:getNodes=drop", "common:getNodes: ..."},
      {"common:getNodes=null-result", nullptr},
      {"common:getNodesLatestStatus=http:503", "common:getNodesLatestStatus: HTTP 503"},
      {"common:getNodesLatestStatus=bad-type", "common:getNodesLatestStatus: decode result: ..."},
      {"common:getNodesLatestStatus=no-result", "common:getNodesLatestStatus: empty result"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    sim.setFault("clear");
    sim.setFault(c.fault);
    auto snap = client.Snapshot(bg());
    if (c.want == nullptr) {
      // A null node list is no error; with the key the admin list still
      // brings every node in.
      ASSERT_TRUE(snap) << snap.error().message;
      EXPECT_FALSE(snap->Nodes.empty());
      continue;
    }
    ASSERT_FALSE(snap);
    std::string want = c.want;
    if (want.ends_with("...")) {
      EXPECT_THAT(snap.error().message, StartsWith(want.substr(0, want.size() - 3)));
      EXPECT_GT(snap.error().message.size(), want.size() - 3);
    } else {
      EXPECT_EQ(snap.error().message, want);
    }
  }

  // Failures of the detail calls leave only an empty field.
  sim.setFault("clear");
  for (const char* f : {"common:getVersion=http:500", "rpc.version=rpc:-32601:method not found",
                        "common:getMe=http:500", "rpc.methods=malformed"}) {
    sim.setFault(f);
  }
  auto snap = client.Snapshot(bg());
  ASSERT_TRUE(snap) << snap.error().message;
  EXPECT_EQ(snap->Version.Version, "");
  EXPECT_EQ(snap->RPCVersion, "");
  EXPECT_FALSE(snap->Me.LoggedIn);
  EXPECT_TRUE(snap->Methods.empty());
  EXPECT_FALSE(snap->Nodes.empty());

  sim.setFault("clear");
  sim.setFault("admin:listClients=http:500");
  snap = client.Snapshot(bg());
  ASSERT_TRUE(snap) << snap.error().message;
  ASSERT_TRUE(snap->NodeDetailErr);
  EXPECT_EQ(snap->NodeDetailErr->message, "admin:listClients: HTTP 500");
  EXPECT_FALSE(snap->Nodes.empty());

  sim.setFault("clear");
  sim.setFault("common:getPublicInfo=http:500");
  sim.setFault("public=http:404");
  snap = client.Snapshot(bg());
  ASSERT_TRUE(snap) << snap.error().message;
  ASSERT_TRUE(snap->LastErr);
  EXPECT_EQ(snap->LastErr->message, "GET /api/public: HTTP 404");
  EXPECT_EQ(snap->Public.SiteName, "");
}

TEST(KomariClient, ResultNullLeavesEmptyTarget) {
  SimProcess sim({"--nodes", "3", "--fault", "common:getNodes=null-result"});
  Client client = makeClient(sim.url());
  auto nodes = client.Nodes(bg());
  ASSERT_TRUE(nodes) << nodes.error().message;
  EXPECT_TRUE(nodes->empty());
}

TEST(KomariClient, ContextEndsTheExchange) {
  SimProcess sim({"--nodes", "3", "--fault", "common:getNodes=hang"});
  Client client = makeClient(sim.url(), "", 30 * base::kSecond);

  auto started = base::Clock::now();
  auto ctx = base::Context::withTimeout(bg(), std::chrono::milliseconds(300));
  auto expired = client.Nodes(ctx);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().message, "common:getNodes: context deadline exceeded");
  EXPECT_EQ(expired.error().kind, base::ErrorKind::deadline_exceeded);
  EXPECT_LT(base::Clock::now() - started, std::chrono::seconds(5));

  auto cancelCtx = base::Context::withCancel(bg());
  started = base::Clock::now();
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelCtx.cancel();
  });
  auto canceled = client.Snapshot(cancelCtx);
  canceller.join();
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().message, "common:getNodes: context canceled");
  EXPECT_EQ(canceled.error().kind, base::ErrorKind::canceled);
  EXPECT_LT(base::Clock::now() - started, std::chrono::seconds(5));

  // Already ended: nothing is sent.
  sim.reset();
  auto gone = client.Version(cancelCtx);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "common:getVersion: context canceled");
  EXPECT_EQ(sim.requests(), 0);

  // The client's own time-out ends a slow exchange too.
  sim.setFault("common:getVersion=slow:3s");
  Client quick = makeClient(sim.url(), "", 300 * base::kMillisecond);
  started = base::Clock::now();
  auto slow = quick.Version(bg());
  ASSERT_FALSE(slow);
  EXPECT_THAT(slow.error().message, StartsWith("common:getVersion: "));
  EXPECT_EQ(slow.error().kind, base::ErrorKind::deadline_exceeded);
  EXPECT_LT(base::Clock::now() - started, std::chrono::milliseconds(2500));
}

TEST(KomariClient, TransportFailure) {
  // A port nobody listens on: take one from a simulator and stop it.
  std::string url;
  {
    SimProcess sim({"--nodes", "1"});
    url = sim.url();
  }
  Client client = makeClient(url);
  auto snap = client.Snapshot(bg());
  ASSERT_FALSE(snap);
  EXPECT_THAT(snap.error().message, StartsWith("common:getNodes: "));
  EXPECT_EQ(snap.error().kind, base::ErrorKind::other);
}

TEST(KomariClient, ReplyBodiesAreCapped) {
  using tarn::testing::RawReplyServer;
  // A version reply of exactly 1 KiB, blanks making up the length.
  std::string fits = R"({"jsonrpc":"2.0","id":1,"result":{"version":"1.2.3","hash":"h"}})";
  fits.resize(1024, ' ');
  const std::string over(2048, ' ');
  struct Case {
    const char* name;
    std::string reply;
    const char* want;  // error message, or null for success
  };
  const Case cases[] = {
      {"at the cap", RawReplyServer::reply(200, "Content-Length: 1024\r\n", fits), nullptr},
      {"announced past the cap", RawReplyServer::reply(200, "Content-Length: 2048\r\n", over),
       "common:getVersion: reply larger than 1 KiB"},
      {"announced absurdly large",
       RawReplyServer::reply(200, "Content-Length: 100000000000000000\r\n", "{}"),
       "common:getVersion: reply larger than 1 KiB"},
      {"streamed past the cap",
       RawReplyServer::reply(200, "Transfer-Encoding: chunked\r\n", "800\r\n" + over + "\r\n0\r\n\r\n"),
       "common:getVersion: reply larger than 1 KiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawReplyServer server(c.reply);
    ClientOptions options;
    options.url = server.url();
    options.bodyLimit = 1024;
    auto client = NewClient(options);
    ASSERT_TRUE(client) << client.error().message;
    auto got = client->Version(bg());
    if (c.want == nullptr) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->Version, "1.2.3");
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message, c.want);
    }
  }
}

TEST(KomariClient, SnapshotMergesSortsAndCounts) {
  SimProcess sim({"--nodes", "40", "--api-key", kKey});
  Client client = makeClient(sim.url(), kKey);
  auto snap = client.Snapshot(bg());
  ASSERT_TRUE(snap) << snap.error().message;

  // One round trip: every call in one batch, numbered in order.
  auto log = requests(sim);
  EXPECT_EQ(exchanges(log),
            (std::vector<std::string>{"[common:getPublicInfo common:getNodes admin:listClients "
                                      "common:getNodesLatestStatus common:getVersion rpc.version "
                                      "common:getMe rpc.methods]"}));
  ASSERT_EQ(log.size(), 1u);
  for (int id = 1; id <= 8; ++id) {
    EXPECT_THAT(log[0].body, HasSubstr(R"("id":)" + std::to_string(id) + "}"));
  }

  // Hidden nodes (3, 11 and every 23rd generated one) are left out.
  auto admin = client.AdminClients(bg());
  ASSERT_TRUE(admin);
  std::size_t visible = 0;
  for (const auto& [k, n] : *admin) visible += n.Hidden ? 0 : 1;
  EXPECT_EQ(snap->Total, static_cast<std::int64_t>(visible));
  EXPECT_EQ(snap->Nodes.size(), visible);
  for (const auto& n : snap->Nodes) {
    EXPECT_FALSE(n.Hidden) << n.Name;
    EXPECT_FALSE(n.Token.empty()) << n.Name << ": admin fields are merged in";
  }
  EXPECT_TRUE(std::is_sorted(snap->Nodes.begin(), snap->Nodes.end(),
                             [](const Node& a, const Node& b) {
                               return a.Weight != b.Weight ? a.Weight < b.Weight : a.Name < b.Name;
                             }));

  std::int64_t online = 0, up = 0, down = 0, out = 0, in = 0;
  std::set<std::string> regions;
  for (const auto& n : snap->Nodes) {
    auto it = snap->Status.find(n.UUID);
    if (it == snap->Status.end()) continue;
    up += it->second.NetTotalUp;
    down += it->second.NetTotalDown;
    if (!it->second.Online) continue;
    ++online;
    if (!n.Region.empty()) regions.insert(n.Region);
    out += it->second.NetOut;
    in += it->second.NetIn;
  }
  EXPECT_GT(online, 0);
  EXPECT_LT(online, snap->Total);  // the fleet has offline and silent nodes
  EXPECT_EQ(snap->Online, online);
  EXPECT_EQ(snap->TotalUp, up);
  EXPECT_EQ(snap->TotalDown, down);
  EXPECT_EQ(snap->SpeedUp, out);
  EXPECT_EQ(snap->SpeedDown, in);
  EXPECT_EQ(snap->RegionList, std::vector<std::string>(regions.begin(), regions.end()));
  EXPECT_GT(snap->Status.size(), 0u);
  EXPECT_EQ(snap->SourceURL, sim.url());
  EXPECT_FALSE(snap->Version.Version.empty());
  EXPECT_EQ(snap->RPCVersion, "2.0");
  EXPECT_TRUE(snap->Me.LoggedIn);
  EXPECT_FALSE(snap->Methods.empty());
  EXPECT_FALSE(snap->Public.SiteName.empty());
  EXPECT_FALSE(snap->LastErr);
  EXPECT_FALSE(snap->NodeDetailErr);

  // A guest's snapshot asks no admin call and sees no tokens.
  sim.reset();
  Client guest = makeClient(sim.url());
  auto guestSnap = guest.Snapshot(bg());
  ASSERT_TRUE(guestSnap) << guestSnap.error().message;
  EXPECT_FALSE(guestSnap->NodeDetailErr);
  for (const auto& l : requests(sim)) EXPECT_THAT(l.body, Not(HasSubstr("admin:listClients")));
  for (const auto& n : guestSnap->Nodes) EXPECT_TRUE(n.Token.empty());
}

TEST(KomariClient, ConnectionReuse) {
  SimProcess sim({"--nodes", "12", "--api-key", kKey});
  Client client = makeClient(sim.url(), kKey);
  sim.reset();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(client.Snapshot(bg()));
  EXPECT_EQ(sim.requests(), 10);
  EXPECT_EQ(sim.connections(), 1);

  // With the public fallback and batches refused (an HTTP error reply), a
  // snapshot makes nine single exchanges after the refused batch, still on
  // one connection.
  sim.setOption("public-info-method=false");
  sim.setFault("common:getVersion=http:500");
  sim.reset();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Snapshot(bg()));
  EXPECT_EQ(sim.requests(), 1 + 27);
  EXPECT_EQ(sim.connections(), 1);
  sim.setFault("clear");

  // Two threads at once need two connections, and no more afterwards.
  sim.reset();
  std::atomic<int> failures{0};
  auto work = [&] {
    for (int i = 0; i < 5; ++i) {
      if (!client.Snapshot(bg())) ++failures;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(sim.connections(), 2);
}

using tarn::base::testing::ScopedEnv;

TEST(KomariClient, LoopbackBypassesProxies) {
  SimProcess sim({"--nodes", "3"});
  // A proxy nobody listens on: using it would fail every request.
  ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");
  ScopedEnv noProxy("no_proxy", "example.com");
  Client client = makeClient(sim.url());
  auto v = client.Version(bg());
  EXPECT_TRUE(v) << v.error().message;
}

TEST(KomariClient, UserInformationInTheURL) {
  SimProcess sim({"--nodes", "3"});
  const std::string withUser = "http://alice:pa55word@" + sim.url().substr(std::string("http://").size());
  Client client = makeClient(withUser);
  EXPECT_EQ(client.BaseURL(), withUser);
  EXPECT_THAT(client.DisplayURL(), StartsWith("http://alice:xxxxx@127.0.0.1:"));
  auto snap = client.Snapshot(bg());
  ASSERT_TRUE(snap) << snap.error().message;
  EXPECT_EQ(snap->SourceURL, client.DisplayURL());
  auto log = requests(sim);
  ASSERT_FALSE(log.empty());
  ASSERT_NE(log[0].header("authorization"), nullptr);
  EXPECT_EQ(*log[0].header("authorization"), "Basic YWxpY2U6cGE1NXdvcmQ=");

  // An API key takes the Authorization header for itself.
  sim.reset();
  Client keyed = makeClient(withUser, kKey);
  ASSERT_TRUE(keyed.Version(bg()));
  log = requests(sim);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(*log[0].header("authorization"), std::string("Bearer ") + kKey);
}

TEST(KomariClient, PublicEnvelopeStatus) {
  using tarn::testing::FixedServer;
  struct Case {
    const char* name;
    const char* body;
    const char* error;  // whole message; a prefix when ending with "..."; null for success
  };
  const Case cases[] = {
      {"success", R"({"status":"success","message":"","data":{"sitename":"S"}})", nullptr},
      {"empty status", R"({"status":"","data":{"sitename":"S"}})", nullptr},
      {"no status", R"({"data":{"sitename":"S"}})", nullptr},
      {"capital S", R"({"status":"Success","message":"shouted","data":{"sitename":"S"}})",
       "GET /api/public: shouted"},
      {"error", R"({"status":"error","message":"Private site"})", "GET /api/public: Private site"},
      {"not JSON", "<html>", "decode /api/public: ..."},
      {"trailing text", R"({"status":"success","data":{"sitename":"S"}}<!-- cached -->)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedServer server({}, c.body);
    Client client = makeClient(server.url());
    auto info = client.GetPublicInfo(bg());
    if (c.error == nullptr) {
      ASSERT_TRUE(info) << info.error().message;
      EXPECT_EQ(info->SiteName, "S");
      continue;
    }
    ASSERT_FALSE(info);
    const std::string want = c.error;
    if (want.ends_with("...")) {
      EXPECT_THAT(info.error().message, StartsWith(want.substr(0, want.size() - 3)));
    } else {
      EXPECT_EQ(info.error().message, want);
    }
  }
}

TEST(KomariClient, TrafficTotalFill) {
  tarn::testing::FixedServer server(
      {{"common:getNodesLatestStatus",
        R"({"jsonrpc":"2.0","id":1,"result":{
            "alias":{"net_total_up":0,"net_total_out":500,"net_total_in":700},
            "both":{"net_total_up":100,"net_total_down":200,"net_total_out":7,"net_total_in":9},
            "negative":{"net_total_out":-5,"net_total_in":-6}}})"},
       {"common:getRecords",
        R"({"result":{"count":1,"records":[{"net_total_out":500}]}} trailing)"}},
      "");
  Client client = makeClient(server.url());
  auto st = client.LatestStatus(bg());
  ASSERT_TRUE(st) << st.error().message;
  EXPECT_EQ(st->at("alias").NetTotalUp, 500);
  EXPECT_EQ(st->at("alias").NetTotalDown, 700);
  EXPECT_EQ(st->at("alias").NetTotalUpAlias, 500);
  EXPECT_EQ(st->at("both").NetTotalUp, 100);
  EXPECT_EQ(st->at("both").NetTotalDown, 200);
  EXPECT_EQ(st->at("negative").NetTotalUp, 0);
  EXPECT_EQ(st->at("negative").NetTotalDown, 0);
  EXPECT_EQ(st->at("negative").NetTotalUpAlias, -5);
  auto recs = client.LoadRecords(bg(), "u", 1, "", 0);
  ASSERT_TRUE(recs) << recs.error().message;
  ASSERT_EQ(recs->Records.size(), 1u);
  EXPECT_EQ(recs->Records[0].NetTotalUp, 0);
}

// What a snapshot shows, for comparing two: the --once --json report (nodes,
// statuses and sums, site facts) without the time, and what it leaves out.
std::string shown(komari::Snapshot snap) {
  snap.FetchedAt = {};
  std::string out = cli::jsonReport(snap);
  out += "site=" + snap.Public.SiteName + " statuses=" + std::to_string(snap.Status.size()) +
         " me=" + snap.Me.Username + " methods=";
  for (const auto& m : snap.Methods) out += m + ",";
  out += " tokens=";
  for (const auto& n : snap.Nodes) out += n.Token + ",";
  out += " public error=" + (snap.LastErr ? snap.LastErr->message : "-");
  out += " detail error=" + (snap.NodeDetailErr ? snap.NodeDetailErr->message : "-");
  return out;
}

// The whole-server view as the single operations give it, each call its
// own exchange, from a client of its own: what every refresh must show.
komari::Snapshot fullRefresh(const std::string& url, const std::string& key) {
  Client c = makeClient(url, key);
  PublicInfo pub;
  std::optional<base::Error> publicErr;
  if (auto got = c.GetPublicInfo(bg())) {
    pub = *got;
  } else {
    publicErr = got.error();
  }
  auto nodes = c.Nodes(bg());
  if (!nodes) throw std::runtime_error(nodes.error().message);
  std::optional<base::Error> detailErr;
  if (!key.empty()) {
    if (auto admin = c.AdminClients(bg())) {
      mergeNodeDetails(*nodes, *admin);
    } else {
      detailErr = admin.error();
    }
  }
  auto status = c.LatestStatus(bg());
  if (!status) throw std::runtime_error(status.error().message);
  komari::Snapshot snap = NewSnapshot(c.DisplayURL(), *nodes, *status, pub);
  snap.LastErr = publicErr;
  snap.NodeDetailErr = detailErr;
  if (auto v = c.Version(bg())) snap.Version = *v;
  if (auto v = c.RPCVersion(bg())) snap.RPCVersion = *v;
  if (auto v = c.Me(bg())) snap.Me = *v;
  if (auto v = c.Methods(bg(), false)) snap.Methods = *v;
  return snap;
}

constexpr const char* kWholeBatch =
    "[common:getPublicInfo common:getNodes admin:listClients common:getNodesLatestStatus "
    "common:getVersion rpc.version common:getMe rpc.methods]";
const std::vector<std::string> kSingles = {
    "common:getPublicInfo", "common:getNodes", "admin:listClients", "common:getNodesLatestStatus",
    "common:getVersion",    "rpc.version",     "common:getMe",      "rpc.methods"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(KomariBatches, RefusedBatchesCostOneProbeAndNoData) {
  SimProcess sim({"--nodes", "20", "--api-key", kKey});
  sim.setOption("clock=frozen");  // every exchange sees the same figures
  struct Refresh {
    const char* batches;  // the server's switch before the refresh
    std::vector<std::string> want;
  };
  struct Case {
    const char* name;
    std::vector<Refresh> refreshes;
  };
  const Case cases[] = {
      {"answered", {{"true", {kWholeBatch}}, {"true", {kWholeBatch}}}},
      {"refused from the start",
       {{"false", joined({{kWholeBatch}, kSingles})}, {"false", kSingles}, {"true", kSingles}}},
      {"refused after working once",
       {{"true", {kWholeBatch}}, {"false", joined({{kWholeBatch}, kSingles})}, {"true", kSingles}}},
  };
  const std::string want = shown(fullRefresh(sim.url(), kKey));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client = makeClient(sim.url(), kKey);
    for (std::size_t i = 0; i < c.refreshes.size(); ++i) {
      SCOPED_TRACE(i);
      sim.setOption(std::string("batches=") + c.refreshes[i].batches);
      sim.reset();
      auto snap = client.Snapshot(bg());
      ASSERT_TRUE(snap) << snap.error().message;
      EXPECT_EQ(exchanges(requests(sim)), c.refreshes[i].want);
      EXPECT_EQ(shown(*snap), want);
    }
  }
}

TEST(KomariBatches, AnythingButTheRepliesAskedForMeansSingles) {
  using tarn::testing::FixedServer;
  const std::string nodes =
      R"({"jsonrpc":"2.0","id":1,"result":{"u1":{"uuid":"u1","name":"one","region":"DE"}}})";
  const std::string status =
      R"({"jsonrpc":"2.0","id":1,"result":{"u1":{"cpu":12.5,"online":true,"net_in":7}}})";
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"an error object", 400,
       R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"batch requests are not supported"}})"},
      {"an error object with HTTP 200", 200, R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"no"}})"},
      {"a single reply", 200, status},
      {"replies missing", 200, R"([{"jsonrpc":"2.0","id":1,"result":{}}])"},
      {"a reply repeated", 200, R"([{"id":1,"result":{}},{"id":1,"result":{}},{"id":3},{"id":4},{"id":5},{"id":6},{"id":7}])"},
      {"replies without ids", 200, R"([{},{},{},{},{},{},{}])"},
      {"a proxy's page", 200, "<html><body>Please sign in</body></html>"},
      {"a gateway error", 502, "<html>Bad Gateway</html>"},
      {"an old server's 404", 404, "404 page not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedServer server({{"common:getNodes", nodes}, {"common:getNodesLatestStatus", status}}, "");
    server.answerBatches(c.status, c.body);
    Client client = makeClient(server.url());
    for (int refresh = 0; refresh < 2; ++refresh) {
      auto snap = client.Snapshot(bg());
      ASSERT_TRUE(snap) << snap.error().message;
      ASSERT_EQ(snap->Nodes.size(), 1u);
      EXPECT_EQ(snap->Nodes[0].Name, "one");
      EXPECT_EQ(snap->Online, 1);
      EXPECT_EQ(snap->SpeedDown, 7);
    }
    EXPECT_EQ(server.batches(), 1);  // the first refresh's probe, and no other
  }
}

TEST(KomariBatches, AFailedBatchIsEachCallsFailure) {
  SimProcess sim({"--nodes", "3", "--api-key", kKey});
  Client client = makeClient(sim.url(), kKey, 300 * base::kMillisecond);
  // No answer at all is no refusal: the refresh fails under the node list's
  // name, and the next one is a batch again.
  sim.setFault("common:getMe=hang");
  auto snap = client.Snapshot(bg());
  ASSERT_FALSE(snap);
  EXPECT_THAT(snap.error().message, StartsWith("common:getNodes: "));
  EXPECT_EQ(snap.error().kind, base::ErrorKind::deadline_exceeded);
  sim.setFault("clear");
  sim.reset();
  ASSERT_TRUE(client.Snapshot(bg()));
  EXPECT_EQ(exchanges(requests(sim)), std::vector<std::string>{kWholeBatch});

  // A reply over the cap fails the batch as a whole, with no second try in
  // single exchanges.
  ClientOptions options;
  options.url = sim.url();
  options.apiKey = kKey;
  options.bodyLimit = 4096;
  auto capped = NewClient(options);
  ASSERT_TRUE(capped);
  sim.reset();
  auto over = capped->Snapshot(bg());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "common:getNodes: reply larger than 4 KiB");
  EXPECT_EQ(sim.requests(), 2);  // the batch, and GET /api/public after the public information
}

constexpr const char* kStatusOnly = "common:getNodesLatestStatus";
constexpr const char* kSiteBatch =
    "[common:getPublicInfo common:getNodes admin:listClients common:getVersion rpc.version "
    "common:getMe rpc.methods]";
const std::vector<std::string> kSiteSingles = {
    "common:getPublicInfo", "common:getNodes", "admin:listClients", "common:getVersion",
    "rpc.version",          "common:getMe",    "rpc.methods"};

// A run of refreshes through one client and one cache, with the cache's own
// clock in the test's hands: what each asks the server, and that each shows
// what a full refresh of single calls shows at that moment.
TEST(KomariRefreshes, StatusesAloneUntilTheRestIsDue) {
  SimProcess sim({"--nodes", "13", "--api-key", kKey});
  sim.setOption("clock=frozen");  // every exchange sees the same figures
  struct Step {
    const char* name;
    std::vector<std::string> before;  // sim options, "+S" moves the clock S seconds on
    Reload reload;
    std::vector<std::string> want;    // the exchanges, as exchanges() writes them
    const char* error = nullptr;      // the refresh fails with this
  };
  const auto asNeeded = Reload::asNeeded;
  const auto everything = Reload::everything;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"batches answered",
       {
           {"first", {}, asNeeded, {kWholeBatch}},
           {"steady", {"+5"}, asNeeded, {kStatusOnly}},
           {"just under a minute", {"+54"}, asNeeded, {kStatusOnly}},
           {"a minute after the site was fetched", {"+1"}, asNeeded, {kWholeBatch}},
           {"a node appears", {"+5", "listed-nodes=all"}, asNeeded, {kStatusOnly, kSiteBatch}},
           {"steady again", {"+5"}, asNeeded, {kStatusOnly}},
           {"refresh now", {"+1"}, everything, {kWholeBatch}},
           {"steady after it", {"+5"}, asNeeded, {kStatusOnly}},
           {"a failed refresh",
            {"+5", "fault=common:getNodesLatestStatus=http:500"},
            asNeeded,
            {kStatusOnly},
            "common:getNodesLatestStatus: HTTP 500"},
           {"after the failure", {"+5", "fault=clear"}, asNeeded, {kWholeBatch}},
           {"steady at last", {"+5"}, asNeeded, {kStatusOnly}},
       }},
      {"batches refused",
       {
           {"first", {"batches=false"}, asNeeded, joined({{kWholeBatch}, kSingles})},
           {"steady", {"+5"}, asNeeded, {kStatusOnly}},
           {"a node appears", {"+5", "listed-nodes=all"}, asNeeded, joined({{kStatusOnly}, kSiteSingles})},
           {"a minute after", {"+60"}, asNeeded, kSingles},
           {"refresh now", {"+1"}, everything, kSingles},
           {"steady", {"+5"}, asNeeded, {kStatusOnly}},
       }},
      {"batches refused after working once",
       {
           {"first", {}, asNeeded, {kWholeBatch}},
           {"steady", {"+5", "batches=false"}, asNeeded, {kStatusOnly}},
           {"a node appears",
            {"+5", "listed-nodes=all"},
            asNeeded,
            joined({{kStatusOnly, kSiteBatch}, kSiteSingles})},
           {"steady", {"+5", "batches=true"}, asNeeded, {kStatusOnly}},
           {"refresh now", {"+1"}, everything, kSingles},
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.setOption("batches=true");
    sim.setOption("listed-nodes=12");
    sim.setFault("clear");
    auto clock = std::make_shared<base::Clock::time_point>(base::Clock::now());
    NodeCache cache([clock] { return *clock; });
    Client client = makeClient(sim.url(), kKey);
    for (const auto& step : c.steps) {
      SCOPED_TRACE(step.name);
      for (const auto& b : step.before) {
        if (b.starts_with("+")) {
          *clock += std::chrono::seconds(std::stoi(b.substr(1)));
        } else if (b.starts_with("fault=")) {
          sim.setFault(b.substr(6));
        } else {
          sim.setOption(b);
        }
      }
      sim.reset();
      auto snap = client.Snapshot(bg(), cache, step.reload);
      EXPECT_EQ(exchanges(requests(sim)), step.want);
      if (step.error != nullptr) {
        ASSERT_FALSE(snap);
        EXPECT_EQ(snap.error().message, step.error);
        continue;
      }
      ASSERT_TRUE(snap) << snap.error().message;
      EXPECT_EQ(shown(*snap), shown(fullRefresh(sim.url(), kKey)));
    }
  }
}

// The detail records of one node, from History and from the single calls:
// "recent count / load count / ping count", or the error.
std::string records(const NodeHistory& h) {
  std::string out = h.recent ? std::to_string(h.recent->Records.size()) : h.recent.error().message;
  if (h.load) out += " / " + (*h.load ? std::to_string((*h.load)->Records.size()) : h.load->error().message);
  if (h.ping) out += " / " + (*h.ping ? std::to_string((*h.ping)->Records.size()) : h.ping->error().message);
  return out;
}

std::string singleRecords(const Client& c, const std::string& uuid, std::int64_t hours,
                          std::int64_t maxCount) {
  NodeHistory h{c.RecentStatus(bg(), uuid), std::nullopt, std::nullopt};
  if (hours > 0) {
    h.load = c.LoadRecords(bg(), uuid, hours, "all", maxCount);
    h.ping = c.PingRecords(bg(), uuid, hours, -1, maxCount);
  }
  return records(h);
}

TEST(KomariBatches, DetailRecordsInOneRoundTrip) {
  SimProcess sim({"--nodes", "3"});
  sim.setOption("clock=frozen");
  const Client reference = makeClient(sim.url());
  const std::string uuid = reference.Nodes(bg())->begin()->first;
  constexpr const char* kRecords =
      "[common:getNodeRecentStatus common:getRecords common:getRecords]";
  const std::vector<std::string> kRecordSingles = {"common:getNodeRecentStatus",
                                                   "common:getRecords", "common:getRecords"};
  struct Step {
    const char* name;
    const char* batches;
    std::int64_t hours;
    std::vector<std::string> want;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"answered",
       {{"a look-back", "true", 4, {kRecords}},
        {"realtime: the recent statuses alone", "true", 0, {"common:getNodeRecentStatus"}}}},
      {"refused",
       {{"the first", "false", 24, joined({{kRecords}, kRecordSingles})},
        {"the next", "false", 24, kRecordSingles},
        {"even once answered again", "true", 4, kRecordSingles}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client = makeClient(sim.url());
    for (const auto& step : c.steps) {
      SCOPED_TRACE(step.name);
      sim.setOption(std::string("batches=") + step.batches);
      const std::int64_t maxCount = 480;
      sim.reset();
      const NodeHistory got = client.History(bg(), uuid, step.hours, maxCount);
      EXPECT_EQ(exchanges(requests(sim)), step.want);
      EXPECT_EQ(records(got), singleRecords(reference, uuid, step.hours, maxCount));
      EXPECT_TRUE(got.recent && !got.recent->Records.empty());
    }
  }

  // Each reply keeps its own failure: the records fail, the statuses come.
  sim.setOption("batches=true");
  sim.setFault("common:getRecords=rpc:-32603:database is locked");
  Client client = makeClient(sim.url());
  EXPECT_EQ(records(client.History(bg(), uuid, 4, 480)),
            "60 / common:getRecords: RPC -32603: database is locked / common:getRecords: RPC "
            "-32603: database is locked");
}

}  // namespace
}  // namespace tarn::komari
