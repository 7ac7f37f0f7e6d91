/*
 * Keeps the map of entries and the list of opened servers in step: both ways of opening go through
 * touch(), which reorders the list or makes room in it, while update() leaves the order alone.
 */
#include "tui/state/detail_cache.hpp"

#include <algorithm>
#include <climits>
#include <utility>

namespace tarn::tui::state {

void DetailCache::touch(const std::string& uuid) {
  auto it = std::find(servers_.begin(), servers_.end(), uuid);
  if (it != servers_.end()) {
    // Moves the server to the back and keeps the order of the rest: touching a turns {a, b, c}
    // into {b, c, a}.
    std::rotate(it, it + 1, servers_.end());
    return;
  }
  if (servers_.size() == kServers) {
    // A server's entries lie together: the keys sort by UUID first.
    const std::string& oldest = servers_.front();
    // Comes before the erase from servers_, because `oldest` refers to that vector's front
    // element.
    entries_.erase(entries_.lower_bound(DetailKey{oldest, INT_MIN}),
                   entries_.upper_bound(DetailKey{oldest, INT_MAX}));
    servers_.erase(servers_.begin());
  }
  servers_.push_back(uuid);
}

NodeDetail& DetailCache::open(const DetailKey& key, NodeDetail detail) {
  touch(key.UUID);
  return entries_.insert_or_assign(key, std::move(detail)).first->second;
}

NodeDetail& DetailCache::operator[](const DetailKey& key) {
  touch(key.UUID);
  return entries_[key];
}

bool DetailCache::update(const DetailKey& key, NodeDetail detail) {
  if (std::find(servers_.begin(), servers_.end(), key.UUID) == servers_.end()) return false;
  entries_.insert_or_assign(key, std::move(detail));
  return true;
}

}  // namespace tarn::tui::state
