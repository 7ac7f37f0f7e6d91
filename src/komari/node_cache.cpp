/*
 * Holds two things between refreshes under one mutex: the last site fetch with its time, and the
 * last built nodes with the fingerprints of the replies behind them. siteDue decides whether to
 * fetch again, from the age and from the mark that refreshFailed sets and keepSite clears.
 * KnownNodes is a sorted id list that is never changed once built, so copies can share it.
 */
#include "komari/node_cache.hpp"

#include <algorithm>
#include <utility>

namespace tarn::komari {

namespace {

std::uint64_t idOf(std::string_view uuid) { return base::fingerprint(uuid).low; }

// Sorting is what lets holdsAll use a binary search; 7, 3, 7 becomes 3, 7.
std::shared_ptr<const std::vector<std::uint64_t>> sortedIDs(std::vector<std::uint64_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return std::make_shared<const std::vector<std::uint64_t>>(std::move(ids));
}

}  // namespace

KnownNodes::KnownNodes(const NodeMap& nodes) {
  std::vector<std::uint64_t> ids;
  ids.reserve(nodes.size());
  for (const auto& [uuid, node] : nodes) ids.push_back(idOf(uuid));
  ids_ = sortedIDs(std::move(ids));
}

bool KnownNodes::holdsAll(const StatusMap& statuses) const {
  for (const auto& [uuid, status] : statuses) {
    // A default-made object has no list and knows no node, yet still holds all of an empty status
    // map.
    if (!ids_ || !std::binary_search(ids_->begin(), ids_->end(), idOf(uuid))) return false;
  }
  return true;
}

KnownNodes KnownNodes::with(const StatusMap& statuses) const {
  std::vector<std::uint64_t> ids;
  if (ids_) ids = *ids_;
  ids.reserve(ids.size() + statuses.size());
  for (const auto& [uuid, status] : statuses) ids.push_back(idOf(uuid));
  KnownNodes out;
  out.ids_ = sortedIDs(std::move(ids));
  return out;
}

NodeCache::NodeCache(ClockFunc clock) : clock_(std::move(clock)) {}

bool NodeCache::siteDue(Reload reload) const {
  if (reload == Reload::everything) return true;
  // Read before locking, so the caller's clock function never runs under the mutex.
  const auto now = clock_();
  std::lock_guard lock(mu_);
  return !site_ || failed_ || now - siteAt_ >= kSiteMaxAge;
}

std::optional<Site> NodeCache::site() const {
  std::lock_guard lock(mu_);
  return site_;
}

void NodeCache::keepSite(Site site) {
  const auto now = clock_();
  std::optional<Site> dropped;  // the old one goes after the lock is let go
  std::lock_guard lock(mu_);
  dropped = std::exchange(site_, std::move(site));
  siteAt_ = now;
  failed_ = false;
}

void NodeCache::refreshFailed() {
  std::lock_guard lock(mu_);
  failed_ = true;
}

std::optional<BuiltNodes> NodeCache::find(const NodeSource& source) const {
  std::lock_guard lock(mu_);
  // The admin fingerprint must match too, and an empty source_ matches nothing.
  if (source_ != source) return std::nullopt;
  return nodes_;
}

bool NodeCache::builtFrom(const base::Fingerprint& nodeList) const {
  std::lock_guard lock(mu_);
  return source_ && source_->nodes == nodeList;
}

void NodeCache::keep(const NodeSource& source, BuiltNodes nodes) {
  BuiltNodes dropped;  // the old list goes after the lock is let go
  std::lock_guard lock(mu_);
  dropped = std::exchange(nodes_, std::move(nodes));
  // Replaced under the same lock as the nodes, so find cannot pair a source with another's list.
  source_ = source;
}

}  // namespace tarn::komari
