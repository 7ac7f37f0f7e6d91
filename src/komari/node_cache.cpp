#include "komari/node_cache.hpp"

#include <utility>

namespace tarn::komari {

std::optional<NodeList> NodeCache::find(const NodeSource& source) const {
  std::lock_guard lock(mu_);
  if (source_ != source) return std::nullopt;
  return nodes_;
}

bool NodeCache::builtFrom(const base::Fingerprint& nodeList) const {
  std::lock_guard lock(mu_);
  return source_ && source_->nodes == nodeList;
}

void NodeCache::keep(const NodeSource& source, NodeList nodes) {
  NodeList dropped;  // the old list goes after the lock is let go
  std::lock_guard lock(mu_);
  dropped = std::exchange(nodes_, std::move(nodes));
  source_ = source;
}

}  // namespace tarn::komari
