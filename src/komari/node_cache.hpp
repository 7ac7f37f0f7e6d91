#pragma once
// What one refresh keeps for the next: the visible nodes it built and the
// replies it built them from. Of a refresh's replies only the latest
// statuses change from one to the next on most servers; the node list and
// the admin list, which for a big fleet are most of the decoding, repeat
// byte for byte, and their nodes need not be decoded, merged and ordered
// again.

#include <mutex>
#include <optional>

#include "base/fingerprint.hpp"
#include "komari/node_list.hpp"

namespace tarn::komari {

// The replies a list of nodes was built from: the node list's fingerprint
// and the admin list's (none when no admin list was asked for).
struct NodeSource {
  base::Fingerprint nodes;
  std::optional<base::Fingerprint> admin;
  friend bool operator==(const NodeSource&, const NodeSource&) = default;
};

// Kept by whoever refreshes (the dashboard's snapshot fetches), never by the
// snapshots it hands out; those share the kept list, which nobody changes.
// Safe to use from several threads.
class NodeCache {
 public:
  // The nodes built from `source`, if they are the ones kept.
  std::optional<NodeList> find(const NodeSource& source) const;
  // True when the nodes kept were built from this node list reply.
  bool builtFrom(const base::Fingerprint& nodeList) const;
  // Keeps `nodes` as built from `source`, in place of what was kept.
  void keep(const NodeSource& source, NodeList nodes);

 private:
  mutable std::mutex mu_;
  std::optional<NodeSource> source_;
  NodeList nodes_;
};

}  // namespace tarn::komari
