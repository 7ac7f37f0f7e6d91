#pragma once
// What one refresh keeps for the next. Of a refresh's replies only the
// latest statuses change from one to the next on most servers. So the site
// facts (the public settings, the server's version, the caller's identity,
// the method list) and the node lists are fetched on the first refresh, on
// the refresh-now key, after a refresh that failed, once they are a minute
// old, and at once when a status names a node the lists did not hold; every
// other refresh asks for the latest statuses alone and shows them with what
// was kept. And when the node lists are fetched and repeat byte for byte
// (the node list and the admin list are most of the decoding for a big
// fleet), their nodes need not be decoded, merged and ordered again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/fingerprint.hpp"
#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/node_list.hpp"
#include "komari/records.hpp"

namespace tarn::komari {

// What a refresh asks the server for.
enum class Reload {
  asNeeded,    // the latest statuses, and the rest when it is due
  everything,  // the site facts and node lists too, whatever was kept
};

// How long site facts and node lists are shown before they are fetched again.
inline constexpr std::chrono::seconds kSiteMaxAge{60};

// What the server says of itself and of the caller.
struct SiteFacts {
  PublicInfo Public;
  VersionInfo Version;
  std::string RPCVersion;
  MeInfo Me;
  std::vector<std::string> Methods;
  std::optional<base::Error> PublicErr;  // why the public settings failed
};

// The nodes the lists held as received, hidden and admin-only ones
// included, and the ones a status named that made the lists be fetched
// again: a status that names any other asks for the lists at once.
class KnownNodes {
 public:
  KnownNodes() = default;
  explicit KnownNodes(const NodeMap& nodes);
  // True when every node of `statuses` is known.
  bool holdsAll(const StatusMap& statuses) const;
  // These nodes and those of `statuses`.
  KnownNodes with(const StatusMap& statuses) const;

 private:
  // Sorted 64-bit fingerprints of the uuids: a tenth of the memory of the
  // texts, and a lookup is one comparison of numbers per step.
  std::shared_ptr<const std::vector<std::uint64_t>> ids_;
};

// The nodes a refresh built from the lists.
struct BuiltNodes {
  NodeList visible;  // in display order
  KnownNodes known;
};

// What the last fetch of the site facts and node lists gave.
struct Site {
  SiteFacts facts;
  BuiltNodes nodes;
  std::optional<base::Error> detailErr;  // why the admin node details failed
};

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
  using ClockFunc = std::function<base::Clock::time_point()>;
  // `clock` times the age of the site facts (tests pass one of their own).
  explicit NodeCache(ClockFunc clock = [] { return base::Clock::now(); });

  // True when a refresh asking for `reload` must fetch the site facts and
  // node lists.
  bool siteDue(Reload reload) const;
  // The site as last fetched; none before the first fetch.
  std::optional<Site> site() const;
  // Keeps `site` as fetched now.
  void keepSite(Site site);
  // Notes a refresh that failed: the next one fetches everything.
  void refreshFailed();

  // The nodes built from `source`, if they are the ones kept.
  std::optional<BuiltNodes> find(const NodeSource& source) const;
  // True when the nodes kept were built from this node list reply.
  bool builtFrom(const base::Fingerprint& nodeList) const;
  // Keeps `nodes` as built from `source`, in place of what was kept.
  void keep(const NodeSource& source, BuiltNodes nodes);

 private:
  ClockFunc clock_;
  mutable std::mutex mu_;
  std::optional<NodeSource> source_;
  BuiltNodes nodes_;
  std::optional<Site> site_;
  base::Clock::time_point siteAt_{};
  bool failed_ = false;
};

}  // namespace tarn::komari
