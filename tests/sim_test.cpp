// Tests of the simulated Komari server (komari-sim), driven over loopback
// HTTP the way the client and the benchmarks use it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <simdjson.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sim_process.hpp"

namespace tarn::testing {
namespace {

// Tests that need an admin start the server with this value as --api-key and pass the same value
// to rpc(), which sends it as the Bearer header. Both sides have to use this constant for the
// login to match.
constexpr const char* kKey = "sim-test-key-0123";

// One HTTP reply with its body parsed as JSON (when it is JSON).
struct Reply {
  // Stays 0 when no HTTP reply came at all, which matches no status the tests expect.
  int status = 0;
  std::string body;
  bool json = false;
  // root refers to the document held inside this parser, so the parser has to live as long as any
  // element taken from the reply. Holding it on the heap keeps its address when a Reply is moved
  // out of a function. The unique_ptr also makes Reply movable but not copyable.
  std::unique_ptr<simdjson::dom::parser> parser = std::make_unique<simdjson::dom::parser>();
  simdjson::dom::element root;

  // value() throws when the member is absent, so a test that reads the result of an error reply
  // fails at that point instead of going on with a meaningless element.
  simdjson::dom::element result() const { return root["result"].value(); }
  // Tests presence alone: a member whose value is JSON null counts as there. The null-result fault
  // is told apart by is_null() instead.
  bool has(const char* member) const { return root[member].error() == simdjson::SUCCESS; }
  std::int64_t errorCode() const { return root["error"]["code"].get_int64().value(); }
  std::string errorMessage() const {
    return std::string(root["error"]["message"].get_string().value());
  }
};

// Takes any body. One that is not JSON gives json == false and leaves root without a document, so
// tests that may get such a body check json before they read members.
Reply parse(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  // Parses r.body and not the parameter, whose contents were moved away two lines above.
  r.json = r.parser->parse(r.body).get(r.root) == simdjson::SUCCESS;
  return r;
}

// Builds a new client for each call, and httplib closes the connection after a request unless
// keep-alive is switched on. Callers that want to reuse a connection hold on to the client and
// call set_keep_alive(true). The read timeout bounds how long a hung reply can block a test.
httplib::Client client(const SimProcess& sim, int readTimeoutSeconds = 10) {
  httplib::Client cli("127.0.0.1", sim.port());
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(readTimeoutSeconds, 0);
  // Without it, Nagle's algorithm and delayed ACKs add 40 ms to every
  // request on a kept-alive connection.
  cli.set_tcp_nodelay(true);
  return cli;
}

// Both arguments are pasted in as they are, without escaping, so params must already be JSON:
// "null" gives "params":null and the default gives an empty object. The id is fixed at 1.
std::string rpcBody(const std::string& method, const std::string& params = "{}") {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":1})";
}

// Posts one JSON-RPC request; `key` non-empty adds the Bearer header.
Reply rpc(const SimProcess& sim, const std::string& method, const std::string& params = "{}",
          const std::string& key = "") {
  // A fresh client means that every rpc() call opens a connection of its own.
  // KeepAliveConnectionsAreCountedOnce relies on this when it expects the count to go from 1 to 2.
  auto cli = client(sim);
  httplib::Headers headers;
  if (!key.empty()) headers.emplace("Authorization", "Bearer " + key);
  auto res = cli.Post("/api/rpc2", headers, rpcBody(method, params), "application/json");
  // A transport failure marks the running test as failed and returns an empty Reply. Tests that
  // expect no reply, as with the drop and hang faults, therefore post through client() directly.
  if (!res) {
    ADD_FAILURE() << method << ": " << httplib::to_string(res.error());
    return {};
  }
  return parse(res->status, res->body);
}

// Sends the body exactly as given and without a key, so that tests can post broken envelopes and
// batches that rpcBody() cannot express. Transport failures are handled as in rpc().
Reply postRaw(const SimProcess& sim, const std::string& body) {
  auto cli = client(sim);
  auto res = cli.Post("/api/rpc2", body, "application/json");
  if (!res) {
    ADD_FAILURE() << "POST: " << httplib::to_string(res.error());
    return {};
  }
  return parse(res->status, res->body);
}

// Tries the object form first and then the array form, as the same reply may have either shape
// depending on the server's switches. A scalar or null counts as 0.
size_t memberCount(simdjson::dom::element el) {
  simdjson::dom::object obj;
  if (el.get_object().get(obj) == simdjson::SUCCESS) return obj.size();
  simdjson::dom::array arr;
  if (el.get_array().get(arr) == simdjson::SUCCESS) return arr.size();
  return 0;
}

// The uuid of the node with this name in a common:getNodes reply.
std::string uuidOf(const Reply& nodes, const std::string& name) {
  // Works on the object form of the reply, where the member keys are the uuids. get_object() fails
  // with an exception on an array, so a listClients reply has to go through nodesByName() instead.
  for (auto [key, node] : nodes.result().get_object()) {
    if (node["name"].get_string().value() == name) return std::string(key);
  }
  // An empty string means that the reply holds no such node, for example because it is hidden from
  // the caller. Tests that build on the uuid assert that it is not empty first.
  return {};
}

// Throws when the element is missing or is not a string, so each use also checks the type. The
// result is a copy and does not depend on the parser.
std::string str(simdjson::dom::element el) { return std::string(el.get_string().value()); }

// The node records of a getNodes or listClients reply, keyed by name.
std::map<std::string, simdjson::dom::element> nodesByName(const Reply& r) {
  // The elements in the map still refer to the parser of r, so the Reply has to be kept in a
  // variable for as long as the map is used. Of two nodes with the same name, the later one would
  // replace the earlier.
  std::map<std::string, simdjson::dom::element> out;
  simdjson::dom::object obj;
  // getNodes answers with an object keyed by uuid and listClients with an array. A failed
  // get_object() is how the two are told apart.
  if (r.result().get_object().get(obj) == simdjson::SUCCESS) {
    for (auto [k, node] : obj) out[str(node["name"])] = node;
  } else {
    for (auto node : r.result().get_array()) out[str(node["name"])] = node;
  }
  return out;
}

// Runs once for each signal with a server of its own, since a stopped server cannot serve the
// second round.
TEST(SimLifecycle, PrintsUrlAndStopsOnTerminationSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    SimProcess sim({"--nodes", "3"});
    EXPECT_EQ(sim.url(), "http://127.0.0.1:" + std::to_string(sim.port()));
    EXPECT_EQ(rpc(sim, "rpc.version", "null").status, 200);
    // A hung request and an idle keep-alive connection must not hold up the stop.
    sim.setFault("common:getNodes=hang");
    // The 30 s read timeout is far longer than the 5 s allowed for the stop, so the server cannot
    // pass by waiting until this client gives up.
    auto hung = std::async(std::launch::async, [&sim] {
      auto cli = client(sim, 30);
      return static_cast<bool>(
          cli.Post("/api/rpc2", rpcBody("common:getNodes"), "application/json"));
    });
    // With keep-alive on, the connection stays open after its one reply and is idle when the
    // signal arrives.
    auto idle = client(sim);
    idle.set_keep_alive(true);
    ASSERT_TRUE(idle.Get("/api/public"));
    // Waits up to 5 s (500 times 10 ms) until the server has counted three requests: the version
    // call, the hung call and /api/public. Without the wait the signal could arrive before the
    // hung request does, and the test would not cover a stop with a request in progress.
    for (int i = 0; i < 500 && sim.requests() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(sim.pid(), sig);
    const auto start = std::chrono::steady_clock::now();
    // An exit code of 0 shows that the server handled the signal and ended by itself, as a process
    // killed by an unhandled signal has no such exit code.
    EXPECT_EQ(sim.terminate(), 0) << "signal " << sig;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Just waits. Whether the hung client got a reply is not checked, because the stop may end its
    // connection in more than one way. The lambda refers to sim, so it has to finish within this
    // round.
    hung.wait();
  }
}

TEST(SimLifecycle, RejectsUnknownArguments) {
  // The constructor reports a server that refuses its arguments by throwing. The second case shows
  // that a fault kind is checked at start and not when the method is first called.
  EXPECT_THROW(SimProcess({"--no-such-flag"}), std::runtime_error);
  EXPECT_THROW(SimProcess({"--fault", "common:getNodes=explode"}), std::runtime_error);
}

TEST(SimFleet, NodeZeroIsVisibleOnlinePlainAndSmallFleetsKeepAMix) {
  // Three nodes are few enough that a purely random mix could leave out one of the states, so the
  // counts below show that both are there even in a small fleet.
  SimProcess sim({"--nodes", "3"});
  Reply nodes = rpc(sim, "common:getNodes");
  ASSERT_EQ(memberCount(nodes.result()), 3u);
  Reply status = rpc(sim, "common:getNodesLatestStatus");
  const std::string web = uuidOf(nodes, "web-01");
  ASSERT_FALSE(web.empty());
  EXPECT_TRUE(status.result()[web]["online"].get_bool().value());
  int online = 0, offline = 0;
  // Counts over the status reply and not over the node list, so a node that has no status falls
  // into neither number.
  for (auto [uuid, st] : status.result().get_object()) {
    (st["online"].get_bool().value() ? online : offline)++;
  }
  EXPECT_GE(online, 1);
  EXPECT_GE(offline, 1);
}

TEST(SimFleet, SameSeedSameFleetOtherSeedOtherFleet) {
  SimProcess a({"--nodes", "20", "--seed", "7"});
  SimProcess b({"--nodes", "20", "--seed", "7"});
  SimProcess c({"--nodes", "20", "--seed", "8"});
  // Copies the keys into a set, so the comparison ignores the order of the nodes and does not
  // depend on the parser of the reply.
  auto uuids = [](const Reply& r) {
    std::set<std::string> out;
    for (auto [k, v] : r.result().get_object()) out.insert(std::string(k));
    return out;
  };
  // UUID is a placeholder, as the real uuid is known only after the first fleet reply. The regex
  // below is case-sensitive, so it replaces the value and leaves the member name uuid alone.
  const std::string params = R"({"type":"ping","uuid":"UUID","hours":1,"task_id":-1})";
  Reply na = rpc(a, "common:getNodes");
  EXPECT_EQ(uuids(na), uuids(rpc(b, "common:getNodes")));
  EXPECT_NE(uuids(na), uuids(rpc(c, "common:getNodes")));
  // History depends only on seed, node and time: two servers agree.
  const std::string uuid = uuidOf(na, "web-01");
  std::string p = std::regex_replace(params, std::regex("UUID"), uuid);
  // The history ends at the current time, so replies from two servers can be compared only if both
  // ended at the same "to". A pair that straddles a change of second is thrown away and asked
  // again, three times at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Reply ra = rpc(a, "common:getRecords", p);
    Reply rb = rpc(b, "common:getRecords", p);
    if (str(ra.result()["to"]) != str(rb.result()["to"])) continue;  // a second passed between
    // Minified text compares every value and the order of the rows in one step.
    EXPECT_EQ(simdjson::minify(ra.result()["records"]), simdjson::minify(rb.result()["records"]));
    // One comparable pair is enough. The failure after the loop is reached only when all three
    // attempts had different end times.
    return;
  }
  ADD_FAILURE() << "no two replies within the same second";
}

TEST(SimAuth, GuestsSeeNeitherHiddenNodesNorPrivateFields) {
  SimProcess sim({"--api-key", kKey});
  // Asks with the key, because the uuid of a hidden node cannot be learned from a guest's reply.
  // It is used below to look for the node in the status reply, which is keyed by uuid and not by
  // name.
  const std::string hidden = uuidOf(rpc(sim, "common:getNodes", "{}", kKey), "internal-build");
  ASSERT_FALSE(hidden.empty());
  struct Caller {
    const char* name;
    std::string key;
    bool admin;
  };
  // The wrong key has the same expectations as no key at all: the caller is treated as a guest and
  // is not turned away.
  const Caller callers[] = {
      {"guest", "", false},
      {"wrong key", "not-the-key-000", false},
      {"admin", kKey, true},
  };
  for (const auto& c : callers) {
    SCOPED_TRACE(c.name);
    Reply r = rpc(sim, "common:getNodes", "{}", c.key);
    auto nodes = nodesByName(r);
    // The default fleet has 12 nodes, two of them hidden: internal-build and old-vps. A guest
    // therefore sees 12 - 2 = 10.
    EXPECT_EQ(nodes.size(), c.admin ? 12u : 10u);
    EXPECT_EQ(nodes.count("internal-build"), c.admin ? 1u : 0u);
    EXPECT_EQ(nodes.count("old-vps"), c.admin ? 1u : 0u);
    auto web = nodes.at("web-01");
    for (const char* priv : {"token", "remark", "version", "ipv4", "ipv6"}) {
      // Comparing presence with c.admin checks both directions: a guest must not find the member
      // and an admin must find it, whatever its value.
      EXPECT_EQ(web[priv].error() == simdjson::SUCCESS, c.admin) << priv;
    }
    EXPECT_EQ(str(web["public_remark"]), "Primary web server");
    // An empty public remark is left out for guests.
    EXPECT_EQ(nodes.at("东京-01")["public_remark"].error() == simdjson::SUCCESS, c.admin);

    Reply status = rpc(sim, "common:getNodesLatestStatus", "{}", c.key);
    EXPECT_EQ(status.result()[hidden].error() == simdjson::SUCCESS, c.admin);

    Reply list = rpc(sim, "admin:listClients", "{}", c.key);
    // A refusal still comes with HTTP 200. The error is carried by the JSON-RPC code alone, so a
    // client that looks only at the status would miss it.
    EXPECT_EQ(list.status, 200);
    if (c.admin) {
      EXPECT_EQ(memberCount(list.result()), 12u);
      EXPECT_TRUE(list.result().is_array());
    } else {
      EXPECT_EQ(list.errorCode(), -32041);
      EXPECT_EQ(list.errorMessage(), "Permission denied");
    }

    Reply me = rpc(sim, "common:getMe", "{}", c.key);
    // The member count is the same for all callers: a guest gets the full record with logged_in
    // false and an empty username, not a shorter one or an error.
    EXPECT_EQ(memberCount(me.result()), 6u);
    EXPECT_EQ(me.result()["logged_in"].get_bool().value(), c.admin);
    EXPECT_EQ(str(me.result()["username"]), c.admin ? "api_key" : "");
  }
}

TEST(SimShapes, DefaultsAreThoseOfACurrentServer) {
  SimProcess sim;
  Reply nodes = rpc(sim, "common:getNodes");
  EXPECT_TRUE(nodes.result().is_object());
  const std::string web = uuidOf(nodes, "web-01");
  // regex_match has to cover the whole text, so a fraction of a second or an offset in place of
  // the Z would fail here.
  EXPECT_TRUE(std::regex_match(str(nodes.result()[web]["expired_at"]),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  Reply status = rpc(sim, "common:getNodesLatestStatus");
  auto st = status.result()[web];
  // Live times carry nanoseconds with trailing zeros dropped.
  EXPECT_TRUE(std::regex_match(str(st["time"]),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d*[1-9])?Z)")))
      << str(st["time"]);
  // These two lines fix the default naming: up is there and the older out is not. The "out-in" row
  // of the next test expects the opposite.
  EXPECT_EQ(st["net_total_up"].error(), simdjson::SUCCESS);
  EXPECT_EQ(st["net_total_out"].error(), simdjson::NO_SUCH_FIELD);
  EXPECT_TRUE(st["ping"].is_object());
  // One entry for each ping task of web-01. The same three tasks appear with ids 1, 2 and 3 in the
  // ping records.
  EXPECT_EQ(memberCount(st["ping"]), 3u);
  Reply load =
      rpc(sim, "common:getRecords", R"({"type":"load","uuid":")" + web + R"(","hours":1})");
  // By default the load records are an object keyed by uuid with an array for each node. The
  // --load-records list switch replaces it with one flat array.
  EXPECT_TRUE(load.result()["records"].is_object());
  EXPECT_TRUE(load.result()["records"][web].is_array());
  // The encoder escapes <, > and & like the server's.
  auto res = client(sim).Get("/api/public");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find(R"("description":"Servers \u0026 services \u003csimulated\u003e")"),
            std::string::npos);
  EXPECT_NE(res->body.find(R"({"status":"success","message":"","data":{)"), std::string::npos);
}

TEST(SimShapes, SwitchesGiveOlderAndAlternativeShapes) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    // The check gets the server and not a reply, since most rows need several calls, and some need
    // the uuid from one call to build the next.
    std::function<void(const SimProcess&)> check;
  };
  const Row rows[] = {
      {"offset times",
       {"--time-format", "offset"},
       [](const SimProcess& sim) {
         Reply n = rpc(sim, "common:getNodes");
         const std::string web = uuidOf(n, "web-01");
         // With this switch the stored times and the live times have the same form: whole seconds
         // and a +08:00 offset. The default form of the live times allows a fraction.
         EXPECT_TRUE(std::regex_match(str(n.result()[web]["created_at"]),
                                      std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00)")));
         Reply s = rpc(sim, "common:getNodesLatestStatus");
         EXPECT_TRUE(std::regex_match(str(s.result()[web]["time"]),
                                      std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00)")));
       }},
      {"space times",
       {"--time-format", "space"},
       [](const SimProcess& sim) {
         Reply n = rpc(sim, "common:getNodes");
         const std::string web = uuidOf(n, "web-01");
         Reply s = rpc(sim, "common:getNodesLatestStatus");
         EXPECT_TRUE(
             std::regex_match(str(s.result()[web]["time"]),
                              std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{1,3})?\+08:00)")))
             << str(s.result()[web]["time"]);
       }},
      {"load records as a list",
       {"--load-records", "list"},
       [](const SimProcess& sim) {
         const std::string web = uuidOf(rpc(sim, "common:getNodes"), "web-01");
         Reply r =
             rpc(sim, "common:getRecords", R"({"type":"load","uuid":")" + web + R"(","hours":1})");
         ASSERT_TRUE(r.result()["records"].is_array());
         // In the list form the count has to equal the number of rows in the array.
         EXPECT_EQ(memberCount(r.result()["records"]),
                   static_cast<size_t>(r.result()["count"].get_int64().value()));
         // Older servers rolled a day up into 15-minute rows.
         Reply day = rpc(sim, "common:getRecords",
                         R"({"type":"load","uuid":")" + web + R"(","hours":24,"maxCount":-1})");
         // 24 hours of 15-minute rows make 24 * 4 = 96. One row more or less is allowed, depending
         // on where the window's ends fall within a quarter of an hour. maxCount -1 keeps thinning
         // from lowering the number.
         const size_t dayRows = memberCount(day.result()["records"]);
         EXPECT_GE(dayRows, 95u);
         EXPECT_LE(dayRows, 97u);
       }},
      {"traffic named out and in",
       {"--traffic-names", "out-in"},
       [](const SimProcess& sim) {
         const std::string web = uuidOf(rpc(sim, "common:getNodes"), "web-01");
         Reply status = rpc(sim, "common:getNodesLatestStatus");
         auto st = status.result()[web];
         // Greater than zero and not merely present, so a renamed member that was left unfilled
         // would fail.
         EXPECT_GT(st["net_total_out"].get_int64().value(), 0);
         EXPECT_GT(st["net_total_in"].get_int64().value(), 0);
         EXPECT_EQ(st["net_total_up"].error(), simdjson::NO_SUCH_FIELD);
       }},
      {"legacy permission error",
       {"--legacy-permission-error"},
       [](const SimProcess& sim) {
         // Called without a key, so the refusal is the expected answer. Only the code and the
         // message differ from the default -32041 "Permission denied", and the HTTP status stays
         // 200.
         Reply r = rpc(sim, "admin:listClients");
         EXPECT_EQ(r.status, 200);
         EXPECT_EQ(r.errorCode(), 401);
         EXPECT_EQ(r.errorMessage(), "Unauthorized");
       }},
      {"no listClients",
       {"--no-list-clients", "--api-key", kKey},
       [](const SimProcess& sim) {
         // Sent with the admin key, so that the error can come only from the missing method and
         // not from a missing permission. The error's data names the method that was asked for.
         Reply r = rpc(sim, "admin:listClients", "{}", kKey);
         EXPECT_EQ(r.errorCode(), -32601);
         EXPECT_EQ(str(r.root["error"]["data"]), "admin:listClients");
       }},
      {"private site",
       {"--private-site", "--api-key", kKey},
       [](const SimProcess& sim) {
         // The guest is turned away at the HTTP level, with status 401 and a body that is not a
         // JSON-RPC envelope. That is why the whole body is compared here and errorCode() is not
         // used.
         Reply guest = rpc(sim, "rpc.version", "null");
         EXPECT_EQ(guest.status, 401);
         EXPECT_EQ(
             guest.body,
             R"({"status":"error","message":"Private site is enabled, please login first."})");
         EXPECT_EQ(rpc(sim, "rpc.version", "null", kKey).status, 200);
         // /api/public still answers without a login, which lets a client find out that the site
         // is private before it has a key.
         auto pub = client(sim).Get("/api/public");
         ASSERT_TRUE(pub);
         EXPECT_EQ(pub->status, 200);
         EXPECT_NE(pub->body.find(R"("private_site":true)"), std::string::npos);
       }},
      {"latency",
       {"--latency", "200ms"},
       [](const SimProcess& sim) {
         // Only a lower bound is checked, so a slow machine cannot make this row fail.
         const auto start = std::chrono::steady_clock::now();
         EXPECT_EQ(rpc(sim, "rpc.version", "null").status, 200);
         EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
       }},
      {"no public info method",
       {"--no-public-info-method"},
       [](const SimProcess& sim) {
         // Leaving out the RPC method must not touch the HTTP route with the same information. The
         // method also has to vanish from rpc.methods, so that a client that asks for the list
         // first does not call it.
         Reply r = rpc(sim, "common:getPublicInfo");
         EXPECT_EQ(r.errorCode(), -32601);
         auto pub = client(sim).Get("/api/public");
         ASSERT_TRUE(pub);
         EXPECT_EQ(pub->status, 200);
         Reply methods = rpc(sim, "rpc.methods", R"({"internal":false})");
         EXPECT_EQ(methods.body.find("common:getPublicInfo"), std::string::npos);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The switches under test are start arguments, so each row needs a server of its own. It is
    // gone at the end of the round, before the next one starts.
    SimProcess sim(row.args);
    row.check(sim);
  }
}

TEST(SimShapes, OptionsFlipAtRunTime) {
  SimProcess sim;
  // Establishes the default code first, so that the 401 below is known to come from the switch.
  EXPECT_EQ(rpc(sim, "admin:listClients").errorCode(), -32041);
  sim.setOption("legacy-permission-error=true");
  EXPECT_EQ(rpc(sim, "admin:listClients").errorCode(), 401);
  sim.setOption("private-site=true");
  // This 401 is the HTTP status from the private site, while the 401 two checks above is a
  // JSON-RPC error code inside a reply.
  EXPECT_EQ(rpc(sim, "common:getNodes").status, 401);
  // An option that the server does not accept reaches the test as an exception, so a misspelt name
  // cannot pass unnoticed.
  EXPECT_THROW(sim.setOption("no-such-option=1"), std::runtime_error);
}

TEST(SimProtocol, EnvelopeErrorsAndMethodList) {
  SimProcess sim;
  struct Row {
    const char* name;
    std::string body;
    int status;
    int code;
    // nullptr means that the wording is not checked, only the code.
    const char* message;
  };
  // The rows fall into two groups. A body that is not a valid envelope gets HTTP 400, while a
  // valid envelope with an unknown method or bad parameters gets HTTP 200 with the error inside.
  const Row rows[] = {
      {"empty body", "", 400, -32700, "empty body"},
      {"invalid json", "{\"jsonrpc\":", 400, -32700, "invalid json"},
      {"wrong version", R"({"jsonrpc":"1.0","method":"rpc.version","id":1})", 400, -32600,
       "invalid jsonrpc version"},
      {"no method", R"({"jsonrpc":"2.0","id":1})", 400, -32600, "method required"},
      {"unknown method", rpcBody("common:nothing"), 200, -32601, "method not found"},
      {"recent status without uuid", rpcBody("common:getNodeRecentStatus"), 200, -32602, nullptr},
      {"hours of the wrong type", rpcBody("common:getRecords", R"({"type":"load","hours":"four"})"),
       200, -32602, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reply r = postRaw(sim, row.body);
    EXPECT_EQ(r.status, row.status);
    // ASSERT and not EXPECT, since the checks below read members of the parsed document and need
    // it to exist.
    ASSERT_TRUE(r.json) << r.body;
    EXPECT_EQ(r.errorCode(), row.code);
    if (row.message != nullptr) {
      EXPECT_EQ(r.errorMessage(), row.message);
    }
    EXPECT_FALSE(r.has("result"));
  }
  // The id is echoed whatever its type.
  Reply r = postRaw(sim, R"({"jsonrpc":"2.0","method":"rpc.version","params":null,"id":"abc"})");
  EXPECT_EQ(str(r.root["id"]), "abc");
  EXPECT_EQ(str(r.result()), "2.0");

  auto get = client(sim).Get("/api/rpc2");
  ASSERT_TRUE(get);
  // The route exists but accepts no GET, so the answer is 405.
  EXPECT_EQ(get->status, 405);

  Reply version = rpc(sim, "common:getVersion");
  EXPECT_EQ(str(version.result()["version"]), "1.4.3");
  EXPECT_TRUE(std::regex_match(str(version.result()["hash"]), std::regex("[0-9a-f]{40}")));

  auto names = [](const Reply& m) {
    std::vector<std::string> out;
    for (auto el : m.result().get_array()) out.push_back(str(el));
    return out;
  };
  auto plain = names(rpc(sim, "rpc.methods", R"({"internal":false})"));
  auto internal = names(rpc(sim, "rpc.methods", R"({"internal":true})"));
  EXPECT_TRUE(std::is_sorted(plain.begin(), plain.end()));
  EXPECT_TRUE(std::is_sorted(internal.begin(), internal.end()));
  // The internal list adds exactly the four rpc.* methods. The size check together with the counts
  // below shows that nothing else was added.
  EXPECT_EQ(internal.size(), plain.size() + 4);
  for (const char* m : {"rpc.help", "rpc.methods", "rpc.ping", "rpc.version"}) {
    EXPECT_EQ(std::count(plain.begin(), plain.end(), m), 0) << m;
    EXPECT_EQ(std::count(internal.begin(), internal.end(), m), 1) << m;
  }
  // The list does not depend on the caller's rights: a guest sees the admin method here although
  // calling it gives a permission error.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "admin:listClients"), 1);
}

// A batch body of the given requests, with ids 1, 2, ... in order.
std::string batchBody(const std::vector<std::pair<std::string, std::string>>& calls) {
  // The params are pasted in as JSON, as in rpcBody(). Two calls get ids 1 and 2, and an empty
  // list gives "[]".
  std::string out = "[";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (i > 0) out += ',';
    out += R"({"jsonrpc":"2.0","method":")" + calls[i].first + R"(","params":)" +
           calls[i].second + R"(,"id":)" + std::to_string(i + 1) + "}";
  }
  return out + "]";
}

TEST(SimProtocol, BatchesAsTheServerAnswersThem) {
  SimProcess sim({"--nodes", "3"});
  // The last method does not exist, which puts a failure next to two successes in the same batch.
  const std::vector<std::pair<std::string, std::string>> three = {
      {"rpc.version", "null"}, {"common:getVersion", "{}"}, {"common:nothing", "{}"}};

  // An array in the order asked, each reply with its own id; an unknown
  // method fails only its own element.
  Reply r = postRaw(sim, batchBody(three));
  // The exchange as a whole is 200 even though one element failed. Errors have to be looked for
  // element by element.
  EXPECT_EQ(r.status, 200);
  ASSERT_TRUE(r.json) << r.body;
  ASSERT_TRUE(r.root.is_array());
  auto items = r.root.get_array().value();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.at(0)["id"].get_int64().value(), 1);
  EXPECT_EQ(str(items.at(0)["result"]), "2.0");
  EXPECT_EQ(items.at(1)["id"].get_int64().value(), 2);
  EXPECT_EQ(str(items.at(1)["result"]["version"]), "1.4.3");
  EXPECT_EQ(items.at(2)["id"].get_int64().value(), 3);
  EXPECT_EQ(items.at(2)["error"]["code"].get_int64().value(), -32601);
  // One exchange in the log and in the counters.
  sim.reset();
  postRaw(sim, batchBody(three));
  // Three calls in one body count as one RPC request, so the counter measures HTTP exchanges and
  // not the methods called.
  EXPECT_EQ(sim.rpcRequests(), 1);

  // A batch of one gets the bare reply object.
  Reply one = postRaw(sim, batchBody({{"rpc.version", "null"}}));
  EXPECT_EQ(one.status, 200);
  ASSERT_TRUE(one.json) << one.body;
  ASSERT_TRUE(one.root.is_object()) << one.body;
  EXPECT_EQ(str(one.result()), "2.0");

  struct Row {
    const char* name;
    std::string body;
    int code;
    const char* message;
  };
  // An element with a malformed envelope refuses the whole batch, valid neighbours included. That
  // differs from an unknown method, which fails just its own element.
  const Row refused[] = {
      {"empty batch", "[]", -32600, "empty batch"},
      {"one element without a method",
       R"([{"jsonrpc":"2.0","method":"rpc.version","id":1},{"jsonrpc":"2.0","id":2}])", -32600,
       "method required"},
      {"one element of the wrong version",
       R"([{"jsonrpc":"2.0","method":"rpc.version","id":1},{"jsonrpc":"1.0","method":"rpc.version","id":2}])",
       -32600, "invalid jsonrpc version"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    Reply bad = postRaw(sim, row.body);
    EXPECT_EQ(bad.status, 400);
    ASSERT_TRUE(bad.json) << bad.body;
    // The refusal is a single object and not an array, and it has no id, because it belongs to no
    // one element. A client that matches batch replies by id has to handle this form separately.
    ASSERT_TRUE(bad.root.is_object()) << bad.body;
    EXPECT_EQ(bad.errorCode(), row.code);
    EXPECT_EQ(bad.errorMessage(), row.message);
    EXPECT_FALSE(bad.has("id"));
  }

  // Switched off, as behind a strict proxy: every array is refused, single
  // requests still work.
  sim.setOption("batches=false");
  // The second body is a batch of one. It shows that the switch looks at the array form and not at
  // the number of elements.
  for (const auto& body : {batchBody(three), batchBody({{"rpc.version", "null"}})}) {
    Reply no = postRaw(sim, body);
    EXPECT_EQ(no.status, 400);
    ASSERT_TRUE(no.json) << no.body;
    EXPECT_EQ(no.errorCode(), -32600);
    EXPECT_FALSE(no.has("result"));
  }
  EXPECT_EQ(str(rpc(sim, "rpc.version", "null").result()), "2.0");
  sim.setOption("batches=true");
  EXPECT_EQ(postRaw(sim, batchBody(three)).status, 200);
}

TEST(SimFaults, InABatch) {
  SimProcess sim({"--nodes", "3"});
  // In the table below the faults are set on the second call, so the first one shows what a fault
  // does to its neighbours.
  const std::string body = batchBody({{"rpc.version", "null"}, {"common:getVersion", "{}"}});
  struct Row {
    const char* name;
    const char* setting;
    std::function<void(const Reply&)> check;
  };
  // An http fault or a malformed text spoils the whole exchange, as there is one status line and
  // one body for all elements. The rpc and no-result faults stay within their own element, which
  // keeps its id.
  const Row rows[] = {
      {"an HTTP status fails the exchange", "common:getVersion=http:502",
       [](const Reply& r) { EXPECT_EQ(r.status, 502); }},
      {"an error object is the element's", "common:getVersion=rpc:-32603:locked",
       [](const Reply& r) {
         EXPECT_EQ(r.status, 200);
         ASSERT_TRUE(r.root.is_array());
         auto items = r.root.get_array().value();
         EXPECT_EQ(str(items.at(0)["result"]), "2.0");
         EXPECT_EQ(items.at(1)["error"]["code"].get_int64().value(), -32603);
         EXPECT_EQ(items.at(1)["id"].get_int64().value(), 2);
       }},
      {"no result in the element", "common:getVersion=no-result",
       [](const Reply& r) {
         auto items = r.root.get_array().value();
         EXPECT_EQ(items.at(1)["result"].error(), simdjson::NO_SUCH_FIELD);
         EXPECT_EQ(items.at(1)["id"].get_int64().value(), 2);
       }},
      {"a broken element breaks the whole text", "common:getVersion=malformed",
       [](const Reply& r) {
         EXPECT_EQ(r.status, 200);
         EXPECT_FALSE(r.json);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears first, so that the fault of the row before cannot add to this one.
    sim.setFault("clear");
    sim.setFault(row.setting);
    row.check(postRaw(sim, body));
  }
  sim.setFault("clear");
  sim.setFault("rpc.version=drop");
  // Posts directly, because postRaw() would record the expected transport failure as a test
  // failure. The fault is on the first call only, yet it takes the reply of the whole batch with
  // it.
  auto cli = client(sim);
  EXPECT_FALSE(cli.Post("/api/rpc2", body, "application/json"));
}

TEST(SimControl, ListedNodesAndReplyBytes) {
  // One node more than the option will list, and the key is used so that hidden nodes are counted
  // too.
  SimProcess sim({"--nodes", "13", "--api-key", kKey});
  sim.setOption("listed-nodes=12");
  auto uuids = [](const Reply& r) {
    std::set<std::string> out;
    for (auto [k, v] : r.result().get_object()) out.insert(std::string(k));
    return out;
  };
  const auto twelve = uuids(rpc(sim, "common:getNodes", "{}", kKey));
  EXPECT_EQ(twelve.size(), 12u);
  EXPECT_EQ(memberCount(rpc(sim, "admin:listClients", "{}", kKey).result()), 12u);
  // Checks that each uuid with a status is a listed one, and not that the sets are equal, since a
  // node that never reported is listed but has no status.
  for (const auto& u : uuids(rpc(sim, "common:getNodesLatestStatus", "{}", kKey))) {
    EXPECT_EQ(twelve.count(u), 1u) << u;
  }
  // Raised, the thirteenth node appears everywhere at once.
  sim.setOption("listed-nodes=all");
  const auto all = uuids(rpc(sim, "common:getNodes", "{}", kKey));
  ASSERT_EQ(all.size(), 13u);
  // Ends up as the one uuid that is in the new list and not in the old one.
  std::string added;
  for (const auto& u : all) {
    if (twelve.count(u) == 0) added = u;
  }
  EXPECT_EQ(memberCount(rpc(sim, "admin:listClients", "{}", kKey).result()), 13u);
  EXPECT_EQ(uuids(rpc(sim, "common:getNodesLatestStatus", "{}", kKey)).count(added), 1u);
  EXPECT_THROW(sim.setOption("listed-nodes=many"), std::runtime_error);

  // The counter sums the reply bodies, control requests aside.
  sim.reset();
  // Adds up body bytes as the client received them, without HTTP headers: a single call, a batch
  // and the public route. The two control requests below must not change the total.
  std::size_t received = 0;
  received += rpc(sim, "common:getNodes").body.size();
  received += postRaw(sim, batchBody({{"rpc.version", "null"}, {"common:getMe", "{}"}})).body.size();
  auto pub = client(sim).Get("/api/public");
  ASSERT_TRUE(pub);
  received += pub->body.size();
  const std::string stats = sim.get("/__sim/stats");
  EXPECT_NE(stats.find("\"reply_bytes\":" + std::to_string(received)), std::string::npos) << stats;
  // And the request log has each reply's share.
  simdjson::dom::parser parser;
  const std::string log = sim.get("/__sim/requests");
  std::int64_t logged = 0;
  // Each entry carries the bytes of its own reply, so the entries have to add up to the same
  // number as the counter.
  for (auto entry : parser.parse(log).get_array()) logged += entry["reply_bytes"].get_int64().value();
  EXPECT_EQ(logged, static_cast<std::int64_t>(received));
}

TEST(SimRecords, RecentStatusIsTheLastMinuteOldestFirst) {
  SimProcess sim;
  Reply nodes = rpc(sim, "common:getNodes");
  Reply recent =
      rpc(sim, "common:getNodeRecentStatus", R"({"uuid":")" + uuidOf(nodes, "web-01") + "\"}");
  auto records = recent.result()["records"].get_array().value();
  EXPECT_EQ(recent.result()["count"].get_int64().value(),
            static_cast<std::int64_t>(records.size()));
  // The run-time test below expects 60 samples for the same node. Here 50 are enough.
  EXPECT_GE(records.size(), 50u);
  std::string previous;
  for (auto rec : records) {
    // The first comparison is with the empty string, which sorts before any time. From then on the
    // strict comparison also rules out two samples with the same time.
    EXPECT_LT(previous, str(rec["time"]));
    previous = str(rec["time"]);
    // These members have to be absent, not null or zero, so a client cannot take a recent sample
    // for a full status record.
    for (const char* absent : {"load5", "load15", "online", "uptime", "ping"}) {
      EXPECT_EQ(rec[absent].error(), simdjson::NO_SUCH_FIELD) << absent;
    }
  }
  // One node never reported and the other has long been offline. Both give an ordinary reply with
  // a count of 0.
  for (const char* name : {"spare-01", "db-backup"}) {
    Reply none =
        rpc(sim, "common:getNodeRecentStatus", R"({"uuid":")" + uuidOf(nodes, name) + "\"}");
    EXPECT_EQ(none.result()["count"].get_int64().value(), 0) << name;
  }
  // An unknown uuid is not an error and looks the same as a node without samples. Leaving the uuid
  // out altogether gives -32602, as the envelope test shows.
  Reply unknown = rpc(sim, "common:getNodeRecentStatus", R"({"uuid":"no-such-node"})");
  EXPECT_EQ(unknown.result()["count"].get_int64().value(), 0);
  EXPECT_EQ(memberCount(unknown.result()["records"]), 0u);
}

TEST(SimRecords, LoadRecordsHonourHoursAndThinToMaxCount) {
  SimProcess sim;
  const std::string web = uuidOf(rpc(sim, "common:getNodes"), "web-01");
  // extra is appended inside the params object, so it has to begin with a comma, as in ,"hours":4.
  auto load = [&](const std::string& extra) {
    return rpc(sim, "common:getRecords",
               R"({"type":"load","uuid":")" + web + R"(","load_type":"all")" + extra + "}");
  };
  // Returns copies, so it can be given the temporary Reply of a load() call.
  auto times = [&](const Reply& r) {
    std::vector<std::string> out;
    for (auto rec : r.result()["records"][web].get_array()) out.push_back(str(rec["time"]));
    return out;
  };
  struct Row {
    const char* name;
    std::string extra;
    size_t minCount, maxCount;
  };
  // Short ranges have a sample a minute: 1 hour gives about 60 and 4 hours about 240, plus one
  // where both ends of the window are hit. From a day up the rows are coarser, and each range
  // stays between 400 and 501 even with maxCount -1, so those limits never get to thin them.
  const Row rows[] = {
      {"hours 0 means 1", R"(,"hours":0)", 55, 61},
      {"4h unthinned", R"(,"hours":4,"maxCount":480)", 230, 241},
      {"1d", R"(,"hours":24,"maxCount":720)", 400, 501},
      {"7d", R"(,"hours":168,"maxCount":1000)", 400, 501},
      {"30d", R"(,"hours":720,"maxCount":1200)", 400, 501},
      {"4h thinned to 10", R"(,"hours":4,"maxCount":10)", 10, 10},
      {"maxCount 0 means 4000", R"(,"hours":24,"maxCount":0)", 400, 501},
      {"maxCount -1 is unlimited", R"(,"hours":24,"maxCount":-1)", 400, 501},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reply r = load(row.extra);
    auto t = times(r);
    EXPECT_GE(t.size(), row.minCount);
    EXPECT_LE(t.size(), row.maxCount);
    EXPECT_EQ(r.result()["count"].get_int64().value(), static_cast<std::int64_t>(t.size()));
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    // The object holds the requested node alone, not empty entries for the rest of the fleet.
    EXPECT_EQ(memberCount(r.result()["records"]), 1u);
  }
  // Thinning keeps the samples at round(i*(n-1)/(k-1)) of the full list.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The two replies are made at different moments, so a new sample may appear in between.
    // Thinning keeps the first and the last sample, so equal ends show that both lists cover the
    // same window. Otherwise the pair is asked again.
    auto all = times(load(R"(,"hours":4,"maxCount":-1)"));
    auto some = times(load(R"(,"hours":4,"maxCount":7)"));
    if (all.empty() || some.empty() || all.front() != some.front() || all.back() != some.back())
      continue;
    ASSERT_EQ(some.size(), 7u);
    for (size_t i = 0; i < some.size(); ++i) {
      // The divisor 6.0 is k - 1 for the 7 samples kept. With 241 samples, i = 1 gives 1 * 240 / 6
      // = 40 and i = 6 gives 240, the last one. With 240 samples, i = 1 gives 239 / 6 = 39.83,
      // which is rounded to 40.
      const auto at = static_cast<size_t>(
          std::llround(static_cast<double>(i) * static_cast<double>(all.size() - 1) / 6.0));
      EXPECT_EQ(some[i], all[at]) << i;
    }
    break;
  }
  // A node that never reported has no records at all.
  const std::string spare = uuidOf(rpc(sim, "common:getNodes"), "spare-01");
  Reply none =
      rpc(sim, "common:getRecords", R"({"type":"load","uuid":")" + spare + R"(","hours":4})");
  EXPECT_EQ(none.result()["count"].get_int64().value(), 0);
  EXPECT_TRUE(none.result()["records"].is_object());
  // The records member keeps its object shape when there is nothing to report, so a client need
  // not handle null or a missing member.
  EXPECT_EQ(memberCount(none.result()["records"]), 0u);
}

TEST(SimRecords, PingRecordsCoverEveryTaskWithLostProbes) {
  SimProcess sim;
  Reply nodes = rpc(sim, "common:getNodes");
  const std::string web = uuidOf(nodes, "web-01");
  Reply r =
      rpc(sim, "common:getRecords",
          R"({"type":"ping","uuid":")" + web + R"(","hours":24,"task_id":-1,"maxCount":720})");
  auto res = r.result();
  auto records = res["records"].get_array().value();
  // Exactly maxCount rows. task_id -1 asks for all tasks, and the limit applies to their rows
  // together, not to each task.
  EXPECT_EQ(records.size(), 720u);
  EXPECT_EQ(res["count"].get_int64().value(), 720);
  std::set<std::int64_t> tasks;
  std::string previous;
  bool lost = false;
  for (auto rec : records) {
    tasks.insert(rec["task_id"].get_int64().value());
    // Not strict, unlike in the recent-status test, because probes of different tasks may share a
    // time.
    EXPECT_LE(previous, str(rec["time"]));
    previous = str(rec["time"]);
    EXPECT_EQ(str(rec["client"]), web);
    // A value of -1 stands for a probe that got no answer. It is a marker and must not be averaged
    // in as a latency.
    lost = lost || rec["value"].get_int64().value() == -1;
  }
  EXPECT_EQ(tasks, (std::set<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(lost);
  ASSERT_EQ(memberCount(res["tasks"]), 3u);
  // The summary of each task has to be complete, since a client reads the loss and the percentiles
  // from here and not from the thinned rows.
  for (auto task : res["tasks"].get_array()) {
    for (const char* m : {"id", "name", "type", "interval", "default_on", "loss", "min", "max",
                          "avg", "latest", "total", "p50", "p99", "p99_p50_ratio"}) {
      EXPECT_EQ(task[m].error(), simdjson::SUCCESS) << m;
    }
  }
  EXPECT_EQ(memberCount(res["basic_info"]), 1u);

  // One task only, and a node without probes.
  Reply one = rpc(sim, "common:getRecords",
                  R"({"type":"ping","uuid":")" + web + R"(","hours":1,"task_id":2})");
  for (auto rec : one.result()["records"].get_array())
    EXPECT_EQ(rec["task_id"].get_int64().value(), 2);
  Reply none = rpc(
      sim, "common:getRecords",
      R"({"type":"ping","uuid":")" + uuidOf(nodes, "spare-01") + R"(","hours":1,"task_id":-1})");
  EXPECT_EQ(none.result()["count"].get_int64().value(), 0);
  // basic_info is left out completely for a node without probes, while count is still there with
  // 0.
  EXPECT_FALSE(none.result()["basic_info"].error() == simdjson::SUCCESS);
}

TEST(SimRecords, PingMetricStatsCoverTheFleetInOneCall) {
  SimProcess sim;
  Reply nodes = rpc(sim, "common:getNodes");
  const std::string web = uuidOf(nodes, "web-01");
  Reply r = rpc(sim, "public:getPingMetricStats", R"({"hours":1})");
  ASSERT_TRUE(r.json) << r.body;
  auto res = r.result();
  for (const char* m : {"start", "end", "interval_seconds", "stats", "count"}) {
    EXPECT_EQ(res[m].error(), simdjson::SUCCESS) << m;
  }
  // Keeps the order of the reply, because the check further down is on how the server sorts and
  // not just on what it returns.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::set<std::string> entities;
  for (auto stat : res["stats"].get_array()) {
    pairs.emplace_back(str(stat["entity_id"]), str(stat["task_id"]));  // the task id is a text
    entities.insert(str(stat["entity_id"]));
    for (const char* m : {"name", "type", "interval", "tags", "total", "valid", "loss",
                          "p99_p50_ratio"}) {
      EXPECT_EQ(stat[m].error(), simdjson::SUCCESS) << m;
    }
    // Latencies are there exactly when a probe came back.
    const bool valid = stat["valid"].get_int64().value() > 0;
    for (const char* m : {"min", "max", "avg", "p50", "p99", "stddev"}) {
      // Presence has to equal valid: with no answered probe the latency members are absent, so a
      // client cannot read a 0 as a very fast reply.
      EXPECT_EQ(stat[m].error() == simdjson::SUCCESS, valid) << m;
    }
    // loss is a percentage from 0 to 100, not a fraction.
    EXPECT_GE(stat["loss"].get_double().value(), 0);
    EXPECT_LE(stat["loss"].get_double().value(), 100);
  }
  EXPECT_EQ(res["count"].get_int64().value(), static_cast<std::int64_t>(pairs.size()));
  // Sorted by entity first and then by task id. The ids are compared as texts, which makes no
  // difference for 1, 2 and 3 but would put "10" before "2".
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
  EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == web; }),
            3);
  // Nodes without probes in the hour (long offline, never reported) and
  // hidden ones are not in it.
  for (const char* name : {"db-backup", "spare-01", "lon-cache"}) {
    EXPECT_FALSE(entities.contains(uuidOf(nodes, name))) << name;
  }
  // Guests see 10 nodes of the default fleet. Without the three named above, 7 are left.
  EXPECT_EQ(entities.size(), 7u);
  Reply one = rpc(sim, "public:getPingMetricStats", R"({"hours":1,"uuid":")" + web + R"("})");
  EXPECT_EQ(one.result()["count"].get_int64().value(), 3);

  // Servers before 1.2.6 have no such method: it is not listed and not answered.
  auto listed = [&](const SimProcess& s) {
    for (auto el : rpc(s, "rpc.methods").result().get_array()) {
      if (str(el) == "public:getPingMetricStats") return true;
    }
    return false;
  };
  EXPECT_TRUE(listed(sim));
  // The method can be switched off by a start argument or, further down, by an option on the
  // running server. Both have to hide it from the list and make it answer -32601.
  SimProcess old({"--no-ping-metric-stats"});
  EXPECT_FALSE(listed(old));
  EXPECT_EQ(rpc(old, "public:getPingMetricStats", R"({"hours":1})").errorCode(), -32601);
  sim.setOption("ping-metric-stats=false");
  EXPECT_FALSE(listed(sim));
  EXPECT_EQ(rpc(sim, "public:getPingMetricStats", R"({"hours":1})").errorCode(), -32601);
}

TEST(SimFleet, HealthFixturesCoverQuotasCyclesAndExpiries) {
  // With --nodes 0 the fleet consists of the fixtures alone, so the exact count and the exact sets
  // below are not disturbed by random nodes.
  SimProcess sim({"--nodes", "0", "--health-fixtures"});
  Reply nodes = rpc(sim, "common:getNodes");
  // The map's elements belong to nodes, which has to stay in scope until the end of the test. As
  // the map is keyed by name, its size of 13 also shows that no two fixtures share a name.
  const auto byName = nodesByName(nodes);
  ASSERT_EQ(byName.size(), 13u);
  std::set<std::string> types;
  std::set<std::int64_t> cycles;
  std::set<std::string> currencies;
  for (const auto& [name, node] : byName) {
    types.insert(str(node["traffic_limit_type"]));
    cycles.insert(node["billing_cycle"].get_int64().value());
    currencies.insert(str(node["currency"]));
  }
  // Compared as a whole, so a missing type and an extra one both fail. The cycles below are only
  // checked for being present.
  EXPECT_EQ(types, (std::set<std::string>{"", "sum", "max", "min", "up", "down", "monthly"}));
  for (std::int64_t c : {30, 90, 180, 365, 730, 1095, 1825, -1, 45, 0}) {
    EXPECT_TRUE(cycles.contains(c)) << c;
  }
  EXPECT_EQ(currencies, (std::set<std::string>{"", "$", "€", "£", "¥", "CHF"}));
  // The two ends of the range of dates: a client must cope with an expiry in the year 9999 and one
  // in the year 1.
  EXPECT_EQ(str(byName.at("plan-once")["expired_at"]), "9999-12-31T23:59:59Z");
  EXPECT_EQ(str(byName.at("plan-year1")["expired_at"]), "0001-01-01T00:00:00Z");
  EXPECT_EQ(byName.at("plan-free")["price"].get_double().value(), -1);
  EXPECT_TRUE(byName.at("quota-max")["auto_renewal"].get_bool().value());

  // Each quota counts its share of the limit, whatever its type.
  Reply status = rpc(sim, "common:getNodesLatestStatus");
  // Works out the used share from the reported totals in the way each limit type counts. With up
  // 30, down 40 and a limit of 100, "max" gives 0.40, "min" 0.30, "up" 0.30 and "down" 0.40. Any
  // other type, among them "sum", "monthly" and the empty one, adds both for 0.70.
  const auto counted = [&](const std::string& name) {
    const auto node = byName.at(name);
    const auto st = status.result()[str(node["uuid"])];
    const double up = static_cast<double>(st["net_total_up"].get_int64().value());
    const double down = static_cast<double>(st["net_total_down"].get_int64().value());
    const std::string type = str(node["traffic_limit_type"]);
    const double used = type == "max"    ? std::max(up, down)
                        : type == "min"  ? std::min(up, down)
                        : type == "up"   ? up
                        : type == "down" ? down
                                         : up + down;
    return used / static_cast<double>(node["traffic_limit"].get_int64().value());
  };
  EXPECT_NEAR(counted("quota-sum"), 0.85, 0.001);
  EXPECT_NEAR(counted("quota-max"), 0.40, 0.001);
  EXPECT_NEAR(counted("quota-min"), 0.20, 0.001);
  // A share above 1 is intended: the totals are not cut off at the limit, so a client can show an
  // exceeded quota.
  EXPECT_NEAR(counted("quota-up"), 1.01, 0.001);
  EXPECT_NEAR(counted("quota-down"), 0.95, 0.001);
  EXPECT_NEAR(counted("quota-other"), 0.50, 0.001);
  // Two different states: a node that never reported has no status entry at all, while the offline
  // one below has an entry with online false.
  EXPECT_EQ(status.result()[str(byName.at("never-seen")["uuid"])].error(),
            simdjson::NO_SUCH_FIELD);
  EXPECT_FALSE(status.result()[str(byName.at("plan-45d")["uuid"])]["online"].get_bool().value());
}

TEST(SimControl, NodesGoDownAndComeBackAtRunTime) {
  SimProcess sim({"--nodes", "3"});
  Reply nodes = rpc(sim, "common:getNodes");
  const std::string web = uuidOf(nodes, "web-01");
  const auto latest = [&] { return rpc(sim, "common:getNodesLatestStatus"); };
  // Asks anew on each call, so the same lambda shows the count before, during and after the
  // outage.
  const auto recentCount = [&] {
    return rpc(sim, "common:getNodeRecentStatus", R"({"uuid":")" + web + R"("})")
        .result()["count"]
        .get_int64()
        .value();
  };
  ASSERT_TRUE(latest().result()[web]["online"].get_bool().value());
  EXPECT_EQ(recentCount(), 60);

  // The clock is stopped before the node goes down, so the time read below belongs to a fixed
  // moment. Later the clock runs again to show that the time of a node that is down does not move
  // with it.
  sim.setOption("clock=frozen");
  // Nodes are named by their index. Index 0 is web-01, the node whose uuid is used throughout this
  // test.
  sim.setOption("down=0");
  Reply down = latest();
  EXPECT_FALSE(down.result()[web]["online"].get_bool().value());
  const std::string seen = str(down.result()[web]["time"]);
  // The recent samples vanish at once, although the node was reporting within the last minute.
  EXPECT_EQ(recentCount(), 0);
  // A node that is down stays where it was when later replies are read.
  sim.setOption("clock=live");
  EXPECT_EQ(str(latest().result()[web]["time"]), seen);

  sim.setOption("up=0");
  EXPECT_TRUE(latest().result()[web]["online"].get_bool().value());
  // The full minute of samples is back immediately, so a test does not have to wait for it to fill
  // up again.
  EXPECT_EQ(recentCount(), 60);
  EXPECT_THROW(sim.setOption("down=web-01"), std::runtime_error);
}

TEST(SimFaults, EachKindShapesTheReply) {
  // This fault comes from the command line, the ones below from the running server. The clear in
  // the loop has to remove it as well, which the last getVersion call confirms.
  SimProcess sim({"--fault", "common:getVersion=http:503"});
  Reply startup = rpc(sim, "common:getVersion");
  EXPECT_EQ(startup.status, 503);

  struct Row {
    const char* name;
    std::string setting;
    std::function<void(const Reply&)> check;
  };
  // Each setting reads method=kind, with details after further colons. In rpc:-32603:database is
  // locked the code comes first and the rest is the message, spaces included.
  const Row rows[] = {
      {"http", "common:getNodes=http:502", [](const Reply& r) { EXPECT_EQ(r.status, 502); }},
      {"rpc", "common:getNodes=rpc:-32603:database is locked",
       [](const Reply& r) {
         EXPECT_EQ(r.status, 200);
         EXPECT_EQ(r.errorCode(), -32603);
         EXPECT_EQ(r.errorMessage(), "database is locked");
       }},
      {"malformed", "common:getNodes=malformed",
       [](const Reply& r) {
         EXPECT_EQ(r.status, 200);
         EXPECT_FALSE(r.json);
       }},
      {"no result", "common:getNodes=no-result",
       [](const Reply& r) {
         // The reply is valid JSON with an id but with neither a result nor an error, so a client
         // cannot assume that one of the two is there.
         ASSERT_TRUE(r.json);
         EXPECT_TRUE(r.has("id"));
         EXPECT_FALSE(r.has("result"));
         EXPECT_FALSE(r.has("error"));
       }},
      {"null result", "common:getNodes=null-result",
       [](const Reply& r) { EXPECT_TRUE(r.result().is_null()); }},
      {"bad type", "common:getNodes=bad-type",
       [](const Reply& r) {
         // The reply stays well-formed and keeps its nodes, but a number arrives as a string. That
         // tests the reading of a field and not the parsing of the text.
         for (auto [k, node] : r.result().get_object()) EXPECT_TRUE(node["cpu_cores"].is_string());
       }},
      {"every method", "*=http:500", [](const Reply& r) { EXPECT_EQ(r.status, 500); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this a fault from the row before could still be in force, for example a malformed
    // reply in the no-result row.
    sim.setFault("clear");
    sim.setFault(row.setting);
    row.check(rpc(sim, "common:getNodes"));
  }
  sim.setFault("clear");
  EXPECT_EQ(rpc(sim, "common:getNodes").status, 200);
  EXPECT_EQ(rpc(sim, "common:getVersion").status, 200);

  // "public" names the HTTP route /api/public and not an RPC method. An empty value after the =
  // takes away just this fault.
  sim.setFault("public=http:404");
  auto pub = client(sim).Get("/api/public");
  ASSERT_TRUE(pub);
  EXPECT_EQ(pub->status, 404);
  sim.setFault("public=");
  pub = client(sim).Get("/api/public");
  ASSERT_TRUE(pub);
  EXPECT_EQ(pub->status, 200);
  EXPECT_THROW(sim.setFault("common:getNodes=explode"), std::runtime_error);
}

TEST(SimFaults, DropSlowAndHang) {
  // The argument may be repeated, and the faults of different methods are in force side by side.
  SimProcess sim({"--fault", "common:getMe=drop", "--fault", "common:getVersion=slow:300ms"});
  {
    auto cli = client(sim);
    // Posted directly and not through rpc(), which would count the expected lack of a reply as a
    // failure.
    auto res = cli.Post("/api/rpc2", rpcBody("common:getMe"), "application/json");
    EXPECT_FALSE(res) << "dropped request got a reply";
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rpc(sim, "common:getVersion").status, 200);
  // The server has to hold the reply for at least 300 ms and then answer normally. No upper bound
  // is set, so load on the machine does not matter.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  // A hung request blocks only its own connection; its client gives up.
  sim.setFault("common:getNodes=hang");
  // Runs in a second thread with a 2 s read timeout, so the hung request can be open while the
  // calls below go through.
  auto hung = std::async(std::launch::async, [&sim] {
    auto cli = client(sim, 2);
    return static_cast<bool>(cli.Post("/api/rpc2", rpcBody("common:getNodes"), "application/json"));
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rpc(sim, "rpc.version", "null").status, 200);
  // get() waits for the client to give up and yields false, as no reply came. This also ends the
  // use of sim by the other thread.
  EXPECT_FALSE(hung.get());
}

TEST(SimControl, KeepAliveConnectionsAreCountedOnce) {
  SimProcess sim;
  sim.reset();
  {
    // The inner scope closes the kept-alive connection before the counters are read, so the later
    // rpc() call cannot share it.
    auto cli = client(sim);
    cli.set_keep_alive(true);
    for (int i = 0; i < 6; ++i) {
      auto res = cli.Post("/api/rpc2", rpcBody("rpc.version", "null"), "application/json");
      ASSERT_TRUE(res);
    }
    ASSERT_TRUE(cli.Get("/api/public"));
  }
  EXPECT_EQ(sim.connections(), 1);
  // Six posts and one GET make 7 requests, of which 6 are RPC requests, all over 1 connection.
  // Reading the counters goes through the server as well and must not add to them.
  EXPECT_EQ(sim.requests(), 7);
  EXPECT_EQ(sim.rpcRequests(), 6);
  rpc(sim, "rpc.version", "null");
  EXPECT_EQ(sim.connections(), 2);
  sim.reset();
  EXPECT_EQ(sim.connections(), 0);
  EXPECT_EQ(sim.requests(), 0);
}

TEST(SimControl, RequestLogKeepsTheLast200) {
  SimProcess sim({"--api-key", kKey});
  rpc(sim, "common:getNodes", "{}", kKey);
  // One parser is used for both readings of the log. A new parse replaces the document of the one
  // before, so log is assigned again after the second parse and entry is not used any more by
  // then.
  simdjson::dom::parser parser;
  std::string body = sim.get("/__sim/requests");
  auto log = parser.parse(body).value().get_array().value();
  ASSERT_EQ(log.size(), 1u);
  auto entry = log.at(0).value();
  EXPECT_EQ(str(entry["method"]), "POST");
  EXPECT_EQ(str(entry["path"]), "/api/rpc2");
  // The log holds headers and bodies exactly as they were sent, the key included, so that client
  // tests can check what went over the wire.
  EXPECT_EQ(str(entry["headers"]["Authorization"]), std::string("Bearer ") + kKey);
  EXPECT_EQ(str(entry["body"]), rpcBody("common:getNodes"));
  // Only what the client sent: no socket addresses posing as headers.
  EXPECT_EQ(entry["headers"]["REMOTE_ADDR"].error(), simdjson::NO_SUCH_FIELD);

  auto cli = client(sim);
  cli.set_keep_alive(true);
  // With the getNodes call above this makes 206 requests. The log keeps 200, so the 6 oldest go:
  // getNodes and n = 0 to 4. The first entry left is n = 5 and the last is n = 204.
  for (int i = 0; i < 205; ++i) {
    ASSERT_TRUE(cli.Post("/api/rpc2", rpcBody("rpc.ping", "{\"n\":" + std::to_string(i) + "}"),
                         "application/json"));
  }
  body = sim.get("/__sim/requests");
  log = parser.parse(body).value().get_array().value();
  ASSERT_EQ(log.size(), 200u);
  // The closing brace in the search text keeps 5 from matching 50 or 51.
  EXPECT_NE(str(log.at(0).value()["body"]).find("\"n\":5}"), std::string::npos);
  EXPECT_NE(str(log.at(199).value()["body"]).find("\"n\":204}"), std::string::npos);
  sim.reset();
  // A reset empties the log as well as the counters, and reading the log does not itself leave an
  // entry.
  EXPECT_EQ(sim.get("/__sim/requests"), "[]");
}

TEST(SimScale, TenThousandNodes) {
  SimProcess sim({"--nodes", "10000"});
  Reply nodes = rpc(sim, "common:getNodes");
  const size_t visible = memberCount(nodes.result());
  // The key is not sent, so hidden nodes are missing: some have to be, but fewer than a tenth. The
  // exact number depends on the generated fleet and is not fixed here.
  EXPECT_GT(visible, 9000u);
  EXPECT_LT(visible, 10000u);
  Reply status = rpc(sim, "common:getNodesLatestStatus");
  const size_t reporting = memberCount(status.result());
  EXPECT_GT(reporting, 8000u);
  // Strictly fewer than the visible nodes, so at this size too there are nodes that are listed but
  // have never reported.
  EXPECT_LT(reporting, visible);
}

}  // namespace
}  // namespace tarn::testing
