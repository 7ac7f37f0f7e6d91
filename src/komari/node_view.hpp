#pragma once
// Which servers a view shows and in what order: a filter of words and a sort
// key. The dashboard and the one-shot commands share them, so that a filter
// or sort given on the command line means the same everywhere.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "komari/snapshot.hpp"

namespace tarn::komari {

// A filter: words separated by blanks, each of which a server must match.
// A word matches when it is a substring, ignoring ASCII case, of the
// server's name, region, group, tags, OS, IPv4 or IPv6, or the start of its
// UUID; "is:online" and "is:offline" match by state.
class NodeFilter {
 public:
  NodeFilter() = default;
  explicit NodeFilter(std::string_view text);
  // True when the filter has no words and so lets every server through.
  bool empty() const { return words_.empty(); }
  bool matches(const Node& node, bool online) const;

 private:
  std::vector<std::string> words_;  // in lower case
};

// The orders a view can be sorted in; `server` is the snapshot's own order.
enum class SortKey { server, name, status, cpu, ram, disk, net, uptime, expiry };

// The names of the sort keys, in the order `s` steps through them.
inline constexpr std::array<std::string_view, 9> kSortKeyNames{
    "server", "name", "status", "cpu", "ram", "disk", "net", "uptime", "expiry"};

std::string_view sortKeyName(SortKey key);
// The key of a name, exactly as listed in kSortKeyNames; absent for any other.
std::optional<SortKey> sortKeyNamed(std::string_view name);
// The key after `key`, back to `server` after the last.
SortKey nextSortKey(SortKey key);
// "server, name, status, cpu, ram, disk, net, uptime, expiry".
std::string sortKeyList();

// How a view picks and orders the servers.
struct ViewOptions {
  NodeFilter filter;
  SortKey sort = SortKey::server;
  bool reverse = false;
  // True when the view shows every server in the snapshot's order.
  bool identity() const { return filter.empty() && sort == SortKey::server && !reverse; }
};

// The indexes into snap.Nodes of the servers the filter lets through, in the
// view's order. Name sorts A to Z ignoring ASCII case; status puts offline
// first; cpu, ram and disk (percent used), net (current in plus out) and
// uptime put the highest first; expiry puts the soonest first, with free
// servers and those without a date last. Reversing turns the direction of
// the comparison; servers without a value stay last either way, and ties
// keep the snapshot's order. For cpu, ram, disk, net and uptime the online
// servers come first, then the offline ones by their last report, then those
// without a status, in either direction.
std::vector<std::size_t> shownNodes(const Snapshot& snap, const ViewOptions& view);

// `snap` with its node list replaced by the servers the view shows, in its
// order; statuses, counts and totals stay those of the whole site.
Snapshot applyView(Snapshot snap, const ViewOptions& view);

}  // namespace tarn::komari
