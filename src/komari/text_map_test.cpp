/*
 * Checks that TextMap keeps byte order, finds entries and treats repeated keys as std::map does,
 * reading the whole content back as "key=value" texts.
 */
#include "komari/text_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::komari {
namespace {

std::vector<std::string> keysOf(const TextMap<int>& m) {
  std::vector<std::string> out;
  for (const auto& [key, value] : m) out.push_back(key + "=" + std::to_string(value));
  return out;
}

TEST(TextMap, KeepsKeysInByteOrderWhateverTheyComeIn) {
  TextMap<int> m;
  for (const char* key : {"2", "10", "1", "b", "B", "\xc3\xa9", "a"}) {
    auto [it, added] = m.try_emplace(key);
    EXPECT_TRUE(added) << key;
    // The value is the map's size after the insertion, hence the key's place in the order of
    // arrival: "10" came second and reads "10=2" wherever it is sorted.
    it->second = static_cast<int>(m.size());
  }
  EXPECT_EQ(keysOf(m), (std::vector<std::string>{"1=3", "10=2", "2=1", "B=5", "a=7", "b=4",
                                                 "\xc3\xa9=6"}));
  ASSERT_NE(m.find("b"), m.end());
  EXPECT_EQ(m.find("b")->second, 4);
  // "c" would lie between "b" and "é", so the search lands on another key and must still report a
  // miss.
  EXPECT_EQ(m.find("c"), m.end());
  EXPECT_EQ(m.at("10"), 2);
  EXPECT_THROW((void)m.at("3"), std::out_of_range);
}

TEST(TextMap, ARepeatedKeyFindsTheEntryThere) {
  TextMap<int> m{{"x", 1}, {"y", 2}, {"x", 3}};  // the first of equal keys counts, as std::map
  EXPECT_EQ(keysOf(m), (std::vector<std::string>{"x=1", "y=2"}));
  auto [it, added] = m.try_emplace("x");
  EXPECT_FALSE(added);
  EXPECT_EQ(it->second, 1);
  m["z"] = 9;
  m["x"] = 7;
  EXPECT_EQ(keysOf(m), (std::vector<std::string>{"x=7", "y=2", "z=9"}));
  m.clear();
  EXPECT_TRUE(m.empty());
}

}  // namespace
}  // namespace tarn::komari
