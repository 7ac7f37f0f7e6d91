#include "komari/node_cache.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "komari/client.hpp"

namespace tarn::komari {
namespace {

// A server whose node list, admin list and statuses a test sets between
// refreshes; a reply left unset fails its exchange, and every other call
// fails with HTTP 404, which a snapshot tolerates. It records the methods
// asked for, in order. A batch gets HTTP 404 too, as from a server that
// takes none, so the client makes single exchanges.
struct ScriptedServer {
  std::optional<std::string> nodes;
  std::optional<std::string> admin;
  std::optional<std::string> status;
  std::vector<std::string> asked;

  ExchangeFunc exchange() {
    return [this](const base::Context&, const HTTPRequest& req) -> base::Result<HTTPReply> {
      const auto at = req.body.find("\"method\":\"");
      const std::string method =
          at == std::string::npos ? "GET"
                                  : req.body.substr(at + 10, req.body.find('"', at + 10) - at - 10);
      asked.push_back(method);
      const auto answer = [](const std::optional<std::string>& body) -> base::Result<HTTPReply> {
        if (!body) return base::fail("connection reset by peer");
        return HTTPReply{200, *body};
      };
      if (method == "common:getNodes") return answer(nodes);
      if (method == "admin:listClients") return answer(admin);
      if (method == "common:getNodesLatestStatus") return answer(status);
      return HTTPReply{404, ""};
    };
  }
};

std::string rpcResult(std::string_view result) {
  return fmt::format(R"({{"jsonrpc":"2.0","id":1,"result":{}}})", result);
}

std::string nodeList(std::string_view alphaName, std::string_view alphaRegion = "EU",
                     std::int64_t bravoWeight = 1) {
  return rpcResult(fmt::format(R"({{"a":{{"uuid":"a","name":"{}","region":"{}","weight":2}},)"
                               R"("b":{{"uuid":"b","name":"bravo","region":"US","weight":{}}}}})",
                               alphaName, alphaRegion, bravoWeight));
}

std::string adminList(std::string_view remark) {
  return rpcResult(fmt::format(R"({{"a":{{"uuid":"a","remark":"{}"}}}})", remark));
}

std::string statuses(bool alphaOnline, std::int64_t bravoIn) {
  return rpcResult(fmt::format(
      R"({{"a":{{"client":"a","online":{},"net_in":5}},"b":{{"client":"b","online":true,"net_in":{}}}}})",
      alphaOnline ? "true" : "false", bravoIn));
}

// "uuid name region remark" of each node shown, in display order.
std::vector<std::string> shown(const Snapshot& s) {
  std::vector<std::string> out;
  for (const auto& n : s.Nodes)
    out.push_back(fmt::format("{} {} {} {}", n.UUID, n.Name, n.Region, n.Remark));
  return out;
}

const std::string kNodes = nodeList("alpha");
const std::string kAdmin = adminList("r1");

// The second of two refreshes through one cache shows what a refresh with
// nothing kept shows, asks the server the same, and takes the first one's
// nodes over only when both lists repeat.
TEST(NodeCache, ASecondRefreshShowsWhatAFreshOneShows) {
  struct Case {
    const char* name;
    std::optional<std::string> nodes, admin, status;  // the second refresh's replies
    bool shared;                                      // the first refresh's nodes are taken over
    std::vector<std::string> want;  // nodes shown, or empty when the refresh fails
  };
  const std::string alpha = "a alpha EU r1";
  const std::string bravo = "b bravo US ";
  const Case cases[] = {
      {"only the statuses change", kNodes, kAdmin, statuses(false, 9), true, {bravo, alpha}},
      {"a node is renamed",
       nodeList("zulu"),
       kAdmin,
       statuses(true, 7),
       false,
       {bravo, "a zulu EU r1"}},
      {"a node moves region",
       nodeList("alpha", "AS"),
       kAdmin,
       statuses(true, 7),
       false,
       {bravo, "a alpha AS r1"}},
      {"a weight changes the order",
       nodeList("alpha", "EU", 3),
       kAdmin,
       statuses(true, 7),
       false,
       {alpha, "b bravo US "}},
      {"only the admin list changes",
       kNodes,
       adminList("r2"),
       statuses(true, 7),
       false,
       {bravo, "a alpha EU r2"}},
      {"the admin list fails to decode",
       kNodes,
       rpcResult("\"not a map\""),
       statuses(true, 7),
       false,
       {bravo, "a alpha EU "}},
      {"the admin exchange fails",
       kNodes,
       std::nullopt,
       statuses(true, 7),
       false,
       {bravo, "a alpha EU "}},
      {"the node list no longer decodes", rpcResult("[1,2]"), kAdmin, statuses(true, 7), false, {}},
      {"the node exchange fails", std::nullopt, kAdmin, statuses(true, 7), false, {}},
      {"the status exchange fails", kNodes, kAdmin, std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ctx = base::Context::background();
    ScriptedServer server{kNodes, kAdmin, statuses(true, 7), {}};
    auto client = NewClientWithExchange("http://127.0.0.1:1", "key", server.exchange());
    ASSERT_TRUE(client);
    NodeCache cache;
    auto first = client->Snapshot(ctx, cache);
    ASSERT_TRUE(first) << first.error().message;

    server = ScriptedServer{c.nodes, c.admin, c.status, {}};
    auto next = client->Snapshot(ctx, cache, Reload::everything);
    const auto askedNext = server.asked;
    server.asked.clear();
    auto fresh = client->Snapshot(ctx);
    EXPECT_EQ(askedNext, server.asked);
    ASSERT_EQ(next.has_value(), fresh.has_value());
    if (!fresh) {
      EXPECT_TRUE(c.want.empty());
      EXPECT_EQ(next.error().message, fresh.error().message);
      continue;
    }
    EXPECT_EQ(shown(*next), c.want);
    EXPECT_EQ(shown(*fresh), c.want);
    EXPECT_EQ(next->Nodes.sharesWith(first->Nodes), c.shared);
    EXPECT_EQ(next->Online, fresh->Online);
    EXPECT_EQ(next->SpeedDown, fresh->SpeedDown);
    EXPECT_EQ(next->RegionList, fresh->RegionList);
    EXPECT_EQ(next->NodeDetailErr.has_value(), fresh->NodeDetailErr.has_value());
  }
}

// A run of refreshes: what is kept always follows the latest lists, and a
// list seen before but not last is built again, never taken from an older
// refresh.
TEST(NodeCache, FollowsTheLatestListsAcrossRefreshes) {
  struct Step {
    const char* name;
    std::optional<std::string> nodes, admin;
    std::vector<std::string> want;  // empty when the refresh fails
    bool sharedWithLast;            // takes over the last successful refresh's nodes
  };
  const std::string bravo = "b bravo US ";
  const Step steps[] = {
      {"first", kNodes, kAdmin, {bravo, "a alpha EU r1"}, false},
      {"renamed", nodeList("zulu"), kAdmin, {bravo, "a zulu EU r1"}, false},
      {"renamed back", kNodes, kAdmin, {bravo, "a alpha EU r1"}, false},
      {"repeated", kNodes, kAdmin, {bravo, "a alpha EU r1"}, true},
      {"node exchange fails", std::nullopt, kAdmin, {}, false},
      {"the same lists again", kNodes, kAdmin, {bravo, "a alpha EU r1"}, true},
      {"admin fails", kNodes, std::nullopt, {bravo, "a alpha EU "}, false},
      {"admin answers again", kNodes, kAdmin, {bravo, "a alpha EU r1"}, false},
      {"and repeats", kNodes, kAdmin, {bravo, "a alpha EU r1"}, true},
  };
  const auto ctx = base::Context::background();
  ScriptedServer server{kNodes, kAdmin, statuses(true, 7), {}};
  auto client = NewClientWithExchange("http://127.0.0.1:1", "key", server.exchange());
  ASSERT_TRUE(client);
  NodeCache cache;
  NodeList last;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    server.nodes = step.nodes;
    server.admin = step.admin;
    auto snap = client->Snapshot(ctx, cache, Reload::everything);
    ASSERT_EQ(snap.has_value(), !step.want.empty());
    if (!snap) continue;
    EXPECT_EQ(shown(*snap), step.want);
    EXPECT_EQ(snap->Nodes.sharesWith(last), step.sharedWithLast);
    last = snap->Nodes;
  }
}

TEST(NodeCache, WithoutAnAPIKeyTheNodeListAloneDecides) {
  const auto ctx = base::Context::background();
  ScriptedServer server{kNodes, kAdmin, statuses(true, 7), {}};
  auto client = NewClientWithExchange("http://127.0.0.1:1", "", server.exchange());
  ASSERT_TRUE(client);
  NodeCache cache;
  auto first = client->Snapshot(ctx, cache);
  auto second = client->Snapshot(ctx, cache, Reload::everything);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(second->Nodes.sharesWith(first->Nodes));
  EXPECT_EQ(shown(*second), (std::vector<std::string>{"b bravo US ", "a alpha EU "}));
  server.nodes = nodeList("zulu");
  auto third = client->Snapshot(ctx, cache, Reload::everything);
  ASSERT_TRUE(third);
  EXPECT_EQ(shown(*third), (std::vector<std::string>{"b bravo US ", "a zulu EU "}));
}

TEST(NodeList, EditCopiesOnlyWhatIsShared) {
  NodeList a{Node{}, Node{}};
  NodeList b = a;
  EXPECT_TRUE(a.sharesWith(b));
  b.edit()[0].Name = "changed";
  EXPECT_FALSE(a.sharesWith(b));
  EXPECT_EQ(a[0].Name, "");
  EXPECT_EQ(b[0].Name, "changed");
  const Node* before = &b[0];
  b.edit()[1].Name = "again";  // b is its own now: changed in place
  EXPECT_EQ(&b[0], before);
  EXPECT_TRUE(NodeList().empty());
  EXPECT_FALSE(NodeList().sharesWith(NodeList()));
}

}  // namespace
}  // namespace tarn::komari
