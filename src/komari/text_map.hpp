#pragma once
// A map from text to T kept as one vector sorted by key. The few ping tasks
// of a status cost one allocation this way instead of one each (ten
// thousand statuses a refresh make that count), and they iterate in key
// order as with std::map.

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::komari {

template <class T>
class TextMap {
 public:
  using key_type = std::string;
  using mapped_type = T;
  using value_type = std::pair<std::string, T>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  TextMap() = default;
  // Of entries with the same key the first counts, as with std::map.
  TextMap(std::initializer_list<value_type> entries) {
    for (const auto& [key, value] : entries) {
      if (auto [it, added] = try_emplace(key); added) it->second = value;
    }
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  iterator find(std::string_view key) {
    auto it = lowerBound(key);
    return it != items_.end() && it->first == key ? it : items_.end();
  }
  const_iterator find(std::string_view key) const {
    return const_cast<TextMap*>(this)->find(key);
  }
  // The value of `key`; throws std::out_of_range without one, as std::map.
  const T& at(std::string_view key) const {
    auto it = find(key);
    if (it == items_.end()) throw std::out_of_range("TextMap::at");
    return it->second;
  }

  // The entry of `key`, added with a zero value when missing; true when
  // added. Keys that come in order (as a server lists its tasks) are
  // appended without a search.
  std::pair<iterator, bool> try_emplace(std::string key) {
    if (items_.empty() || items_.back().first < key) {
      items_.emplace_back(std::move(key), T{});
      return {std::prev(items_.end()), true};
    }
    auto it = lowerBound(key);
    if (it != items_.end() && it->first == key) return {it, false};
    return {items_.emplace(it, std::move(key), T{}), true};
  }
  T& operator[](std::string key) { return try_emplace(std::move(key)).first->second; }

 private:
  iterator lowerBound(std::string_view key) {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const value_type& e, std::string_view k) { return e.first < k; });
  }

  std::vector<value_type> items_;
};

}  // namespace tarn::komari
