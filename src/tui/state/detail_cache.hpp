#pragma once
// The detail data of the servers opened last, every window of each. A big
// server's windows hold tens of thousands of samples (about 1 MB); a
// dashboard left open for a day of browsing must not keep them all.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/records.hpp"

namespace tarn::tui::state {

struct DetailKey {
  std::string UUID;
  int Window = 0;
  friend auto operator<=>(const DetailKey&, const DetailKey&) = default;
};

// Cached detail data of one node for one window.
struct NodeDetail {
  std::string UUID;
  int Window = 0;
  bool Loading = false;              // a fetch for this key is running
  std::optional<base::Error> Err;    // first error of the last fetch
  base::Time FetchedAt{};            // when the last fetch started
  komari::RecentStatusResp Recent;
  komari::LoadRecordsResp Load;
  komari::PingRecordsResp Ping;
};

// Entries by server and window, for the kServers servers opened last. A
// server is opened by open() (and operator[]); opening one more than that
// drops every window of the server opened longest ago.
class DetailCache {
 public:
  static constexpr std::size_t kServers = 16;
  using Entries = std::map<DetailKey, NodeDetail>;
  using const_iterator = Entries::const_iterator;

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const_iterator find(const DetailKey& key) const { return entries_.find(key); }
  // The entry of `key`; throws std::out_of_range without one, as std::map.
  const NodeDetail& at(const DetailKey& key) const { return entries_.at(key); }
  std::size_t size() const { return entries_.size(); }

  // Keeps `detail` under `key` and makes its server the one opened last.
  NodeDetail& open(const DetailKey& key, NodeDetail detail);
  // The entry of `key`, added empty when missing; opens its server.
  NodeDetail& operator[](const DetailKey& key);
  // Replaces the entry of `key` when its server is still kept (a fetch
  // that ends after its server was dropped is let go); true when kept.
  // The server's place among those opened stays.
  bool update(const DetailKey& key, NodeDetail detail);

  // The servers kept, the one opened longest ago first.
  const std::vector<std::string>& servers() const { return servers_; }

 private:
  void touch(const std::string& uuid);

  Entries entries_;
  std::vector<std::string> servers_;  // at most kServers
};

}  // namespace tarn::tui::state
