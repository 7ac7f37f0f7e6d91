/*
 * Exercises the snapshot builder and the node merging on small hand-made maps, without remote
 * calls. Two helpers build nodes and statuses, which go through NewSnapshot so that sorting,
 * hiding, counting and summing are seen together in one result. The merge tests start from a
 * public node or map, lay admin data over it and look at what came out; the last one feeds its
 * merged map back into NewSnapshot.
 */
#include "komari/snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarn::komari {
namespace {

// The uuid has to equal the key the node gets in the map: statuses are looked up by the node's
// UUID field, while merging goes by the map key.
Node node(std::string uuid, std::string name, std::int64_t weight = 0, bool hidden = false,
          std::string region = "") {
  Node n;
  n.UUID = std::move(uuid);
  n.Name = std::move(name);
  n.Weight = weight;
  n.Hidden = hidden;
  n.Region = std::move(region);
  return n;
}

// The totals come before the rates, and in both pairs the sending side is first: `up` pairs with
// `out`, `down` with `in`.
komari::Status status(bool online, std::int64_t up, std::int64_t down, std::int64_t out,
                      std::int64_t in) {
  komari::Status s;
  s.Online = online;
  s.NetTotalUp = up;
  s.NetTotalDown = down;
  s.NetOut = out;
  s.NetIn = in;
  return s;
}

std::vector<std::string> names(const Snapshot& s) {
  std::vector<std::string> out;
  for (const auto& n : s.Nodes) out.push_back(n.Name);
  return out;
}

TEST(NewSnapshot, SortsByWeightThenNameBytes) {
  // Weight decides first, so "z" at -1 leads and "a" at 5 ends. The four at weight 0 fall in byte
  // order: A (0x41), B (0x42), b (0x62), then é, whose first UTF-8 byte is 0xC3 and would come
  // first if bytes compared as signed.
  NodeMap nodes{{"1", node("1", "b", 0)},  {"2", node("2", "A", 0)}, {"3", node("3", "z", -1)},
                {"4", node("4", "a", 5)},  {"5", node("5", "B", 0)}, {"6", node("6", "é", 0)}};
  auto snap = NewSnapshot("http://x", nodes, {}, {});
  EXPECT_EQ(names(snap), (std::vector<std::string>{"z", "A", "B", "b", "é", "a"}));
  EXPECT_EQ(snap.Total, 6);
  EXPECT_EQ(snap.SourceURL, "http://x");
  EXPECT_NE(snap.FetchedAt, base::Time{});
}

TEST(NewSnapshot, CountsSumsAndRegions) {
  // Each node that should stay out of some figure differs from the plain online ones in one
  // respect: down, hidden, without a status or without a region.
  NodeMap nodes{
      {"on1", node("on1", "a", 0, false, "🇯🇵")},
      {"on2", node("on2", "b", 0, false, "🇯🇵")},
      {"on3", node("on3", "c", 0, false, "de")},
      {"on4", node("on4", "d", 0, false, "DE")},
      {"off", node("off", "e", 0, false, "us")},
      {"hid", node("hid", "f", 0, true, "hidden-region")},
      {"nostat", node("nostat", "g", 0, false, "nowhere")},
      {"noregion", node("noregion", "h", 0, false, "")},
  };
  // The numbers double from entry to entry, so a sum tells which servers went into it: 1 + 2 + 4 +
  // 16 = 23 has neither the hidden 8 nor the unlisted 32.
  StatusMap st{
      {"on1", status(true, 1, 10, 100, 1000)},
      {"on2", status(true, 2, 20, 200, 2000)},
      {"on3", status(true, 0, 0, 0, 0)},
      {"on4", status(true, 0, 0, 0, 0)},
      {"off", status(false, 4, 40, 400, 4000)},
      {"hid", status(true, 8, 80, 800, 8000)},
      {"noregion", status(true, 16, 160, 1600, 16000)},
      {"unlisted", status(true, 32, 320, 3200, 32000)},
  };
  PublicInfo pub;
  pub.SiteName = "site";
  auto snap = NewSnapshot("u", nodes, st, pub);
  // Eight nodes less the hidden one; "nostat" counts here although it has no status.
  EXPECT_EQ(snap.Total, 7);
  EXPECT_EQ(snap.Online, 5);
  EXPECT_EQ(snap.TotalUp, 1 + 2 + 4 + 16);
  EXPECT_EQ(snap.TotalDown, 10 + 20 + 40 + 160);
  // The last rates of the server that is down are not current speed.
  EXPECT_EQ(snap.SpeedUp, 100 + 200 + 1600);
  EXPECT_EQ(snap.SpeedDown, 1000 + 2000 + 16000);
  // The two equal flags collapse into one, and "DE" and "de" stay apart because case is not
  // folded. The regions of the down, hidden and statusless nodes are missing.
  EXPECT_EQ(snap.RegionList, (std::vector<std::string>{"DE", "de", "🇯🇵"}));
  EXPECT_EQ(snap.Status.size(), st.size());  // hidden and unlisted entries stay
  EXPECT_EQ(snap.Public.SiteName, "site");
  EXPECT_FALSE(snap.LastErr);
  EXPECT_FALSE(snap.NodeDetailErr);
}

TEST(NewSnapshot, SumsHoldAtTheEndsOfTheRange) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  NodeMap nodes{{"a", node("a", "a")}, {"b", node("b", "b")}, {"c", node("c", "c")}};
  // Three of the columns pass the maximum at different steps: the first reaches it at once and
  // must hold through two more additions, the second is pushed over by 3. The last column, 5 + 7 +
  // 2 = 14, shows that ordinary sums are left exact.
  StatusMap st{{"a", status(true, kMax, kMax, kMax, 5)},
               {"b", status(true, kMax, 3, 1, 7)},
               {"c", status(true, 1, 1, kMax, 2)}};
  const auto snap = NewSnapshot("u", nodes, st, {});
  // A sum that overflowed would wrap round to a negative total.
  EXPECT_EQ(snap.TotalUp, kMax);
  EXPECT_EQ(snap.TotalDown, kMax);
  EXPECT_EQ(snap.SpeedUp, kMax);
  EXPECT_EQ(snap.SpeedDown, 14);
}

TEST(NewSnapshot, EmptyMap) {
  auto snap = NewSnapshot("u", {}, {}, {});
  EXPECT_TRUE(snap.Nodes.empty());
  EXPECT_EQ(snap.Total, 0);
  EXPECT_TRUE(snap.RegionList.empty());
}

TEST(MergeNode, AdminFieldsWinWhenSet) {
  // Fields are set here so that an empty admin value has something it could wrongly erase.
  Node pub = node("pub-uuid", "public", 5);
  pub.CPUCores = 4;
  pub.Price = 9.5;
  pub.Tags = "x";
  pub.AutoRenewal = true;
  pub.ExpiredAt.valid = true;
  pub.ExpiredAt.time.offsetSeconds = 3600;

  // The lambdas capture nothing, which is what lets them convert to these plain function pointers.
  struct Case {
    const char* name;
    void (*edit)(Node&);
    void (*check)(const Node&);
  };
  const Case cases[] = {
      {"empty admin changes nothing", [](Node&) {},
       [](const Node& m) {
         EXPECT_EQ(m.Name, "public");
         EXPECT_EQ(m.Weight, 5);
         EXPECT_EQ(m.CPUCores, 4);
         EXPECT_EQ(m.Price, 9.5);
         EXPECT_TRUE(m.AutoRenewal);
         EXPECT_TRUE(m.ExpiredAt.valid);
       }},
      {"weight 3 replaces", [](Node& a) { a.Weight = 3; },
       [](const Node& m) { EXPECT_EQ(m.Weight, 3); }},
      {"negative numbers win", [](Node& a) { a.CPUCores = -1; a.TrafficLimit = -5; },
       [](const Node& m) {
         EXPECT_EQ(m.CPUCores, -1);
         EXPECT_EQ(m.TrafficLimit, -5);
       }},
      {"texts win when set", [](Node& a) { a.Name = "admin"; a.Token = "t"; a.Remark = "r"; },
       [](const Node& m) {
         EXPECT_EQ(m.Name, "admin");
         EXPECT_EQ(m.Token, "t");
         EXPECT_EQ(m.Remark, "r");
         EXPECT_EQ(m.Tags, "x");
       }},
      {"negative price wins", [](Node& a) { a.Price = -1; },
       [](const Node& m) { EXPECT_EQ(m.Price, -1); }},
      {"hidden can be set", [](Node& a) { a.Hidden = true; },
       [](const Node& m) { EXPECT_TRUE(m.Hidden); }},
      {"flags cannot be cleared", [](Node& a) { a.AutoRenewal = false; },
       [](const Node& m) { EXPECT_TRUE(m.AutoRenewal); }},
      {"valid time replaces whole", [](Node& a) {
         a.ExpiredAt.valid = true;
         a.ExpiredAt.time.offsetSeconds = -7200;
         a.CreatedAt.valid = true;
       },
       [](const Node& m) {
         // The public offset of 3600 gives way together with the rest of the time, while
         // CreatedAt, unset on the public node, is filled in.
         EXPECT_EQ(m.ExpiredAt.time.offsetSeconds, -7200);
         EXPECT_TRUE(m.CreatedAt.valid);
       }},
      {"uuid never changes", [](Node& a) { a.UUID = "admin-uuid"; },
       [](const Node& m) { EXPECT_EQ(m.UUID, "pub-uuid"); }},
  };
  // Each case edits a fresh default Node, so only the fields it names carry a value and no case
  // sees another's edits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node admin;
    c.edit(admin);
    c.check(mergeNode(pub, admin));
  }
}

TEST(MergeNodeDetails, MergesAndAdds) {
  NodeMap nodes{{"a", node("a", "pa", 5)}, {"b", node("b", "pb", 1)}};
  // The empty name and zero weight count as not given, so only the hidden flag gets through to the
  // public "a".
  Node adminA = node("a", "", 0, true);
  NodeMap admin{{"a", adminA}, {"c", node("c", "only-admin", 2)}};
  mergeNodeDetails(nodes, admin);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes.at("a").Name, "pa");
  EXPECT_EQ(nodes.at("a").Weight, 5);
  EXPECT_TRUE(nodes.at("a").Hidden);
  EXPECT_EQ(nodes.at("c").Name, "only-admin");
  auto snap = NewSnapshot("u", nodes, {}, {});
  // "a" has become hidden by the merge and drops out; the others follow by weight, 1 before 2.
  EXPECT_EQ(names(snap), (std::vector<std::string>{"pb", "only-admin"}));
}

}  // namespace
}  // namespace tarn::komari
