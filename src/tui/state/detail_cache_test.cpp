/*
 * Checks which servers the cache keeps once a 17th is opened against its limit of 16, and that a
 * late update neither revives a dropped server nor changes the order in which servers are dropped.
 */
#include "tui/state/detail_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::tui::state {
namespace {

std::string uuidOf(int i) { return "n" + std::to_string(i); }

NodeDetail detailWithCount(std::int64_t count) {
  NodeDetail d;
  d.Recent.Count = count;
  return d;
}

TEST(DetailCache, OpeningOneServerTooManyDropsEveryWindowOfTheOldest) {
  DetailCache cache;
  cache.open({uuidOf(0), 0}, {});
  cache.open({uuidOf(0), 4}, {});
  for (int i = 1; i < 16; ++i) cache.open({uuidOf(i), 2}, {});
  // Two windows of server 0 and one each of servers 1 to 15: 17 entries but 16 servers, so nothing
  // is dropped yet.
  ASSERT_EQ(cache.size(), 17u);
  cache.open({uuidOf(16), 1}, {});
  EXPECT_EQ(cache.find({uuidOf(0), 0}), cache.end());
  EXPECT_EQ(cache.find({uuidOf(0), 4}), cache.end());
  // 17 entries, less the two of server 0, plus the new one.
  EXPECT_EQ(cache.size(), 16u);
  EXPECT_EQ(cache.servers().front(), uuidOf(1));
  EXPECT_EQ(cache.servers().back(), uuidOf(16));
}

TEST(DetailCache, ReopeningAServerMakesItTheNewest) {
  DetailCache cache;
  for (int i = 0; i < 16; ++i) cache.open({uuidOf(i), 0}, {});
  // operator[] counts as opening, so server 0 moves behind server 15 and server 1 becomes the next
  // to go.
  cache[{uuidOf(0), 3}].Recent.Count = 5;  // another window of the oldest server
  cache.open({uuidOf(16), 0}, {});
  EXPECT_EQ(cache.at({uuidOf(0), 3}).Recent.Count, 5);
  EXPECT_NE(cache.find({uuidOf(0), 0}), cache.end());
  EXPECT_EQ(cache.find({uuidOf(1), 0}), cache.end());
}

TEST(DetailCache, AFetchThatEndsAfterItsServerWasDroppedIsLetGo) {
  DetailCache cache;
  cache.open({uuidOf(0), 0}, {});
  for (int i = 1; i <= 16; ++i) cache.open({uuidOf(i), 0}, {});
  EXPECT_FALSE(cache.update({uuidOf(0), 0}, detailWithCount(7)));
  EXPECT_EQ(cache.find({uuidOf(0), 0}), cache.end());

  // A kept server's result lands, and its place among those opened stays.
  EXPECT_TRUE(cache.update({uuidOf(1), 0}, detailWithCount(7)));
  // Window 2 was not cached before; update() adds it because it checks for the server, not for the
  // entry.
  EXPECT_TRUE(cache.update({uuidOf(1), 2}, detailWithCount(8)));
  EXPECT_EQ(cache.at({uuidOf(1), 0}).Recent.Count, 7);
  // Server 1 is still at the front after its two updates, so this open drops both of its windows.
  cache.open({uuidOf(17), 0}, {});
  EXPECT_EQ(cache.find({uuidOf(1), 0}), cache.end());
  EXPECT_EQ(cache.find({uuidOf(1), 2}), cache.end());
  EXPECT_EQ(cache.servers().front(), uuidOf(2));
}

}  // namespace
}  // namespace tarn::tui::state
