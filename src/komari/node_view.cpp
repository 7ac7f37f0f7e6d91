/*
 * Turns a snapshot, a filter and a sort key into a list of node indexes. NodeFilter splits its
 * text into lower-case words once; shownNodes() tests the nodes against them, works out a
 * SortValue for those that pass, then sorts the values with before(). applyView() uses the indexes
 * to build a snapshot of just the chosen nodes. The key functions convert between a SortKey, its
 * name and its successor, relying on kSortKeyNames following the order of the enum.
 */
#include "komari/node_view.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace tarn::komari {
namespace {

// Folds just the haystack, so the needle must be in lower case already; the NodeFilter constructor
// sees to that.
bool containsFolded(std::string_view haystack, std::string_view lowerNeedle) {
  return base::toLowerAscii(haystack).find(lowerNeedle) != std::string::npos;
}

// Percent used: 500 of 1000 gives 50. A total of zero or less gives 0 instead of a division by
// zero.
double share(std::int64_t used, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<double>(used) / static_cast<double>(total) * 100;
}

std::int64_t firstNonZero(std::int64_t a, std::int64_t b) { return a != 0 ? a : b; }

// What one server is sorted by; `missing` servers go last in either direction.
// The figures of a server that is down are those of its last report: such
// `stale` servers follow the online ones in either direction, so that an old
// reading cannot rank a down server among the busy ones.
struct SortValue {
  bool missing = false;
  bool stale = false;
  double number = 0;
  std::string text;
};

SortValue sortValue(const Snapshot& snap, const Node& node, SortKey key) {
  SortValue v;
  const auto found = snap.Status.find(node.UUID);
  const Status* status = found == snap.Status.end() ? nullptr : &found->second;
  switch (key) {
    case SortKey::server:
      break;
    case SortKey::name:
      v.text = base::toLowerAscii(base::trimSpace(node.Name));
      v.missing = v.text.empty();
      break;
    case SortKey::status:
      v.number = status != nullptr && status->Online ? 1 : 0;
      break;
    case SortKey::cpu:
    case SortKey::ram:
    case SortKey::disk:
    case SortKey::net:
    case SortKey::uptime:
      // Without a status, stale stays false and missing is set below; shownNodes() compares
      // missing first, so such a server lands after the stale ones.
      v.stale = status != nullptr && !status->Online;
      if (status == nullptr) {
        v.missing = true;
      } else if (key == SortKey::cpu) {
        v.number = status->CPU;
      } else if (key == SortKey::ram) {
        // The total in the status counts first; when it is 0 the node's own stands in, so 900 used
        // with RAMTotal 0 and MemTotal 1000 gives 90.
        v.number = share(status->RAM, firstNonZero(status->RAMTotal, node.MemTotal));
      } else if (key == SortKey::disk) {
        v.number = share(status->Disk, firstNonZero(status->DiskTotal, node.DiskTotal));
      } else if (key == SortKey::net) {
        // As doubles, so that two huge rates cannot overflow their sum.
        v.number = static_cast<double>(status->NetIn) + static_cast<double>(status->NetOut);
      } else {
        v.number = static_cast<double>(status->Uptime);
      }
      break;
    case SortKey::expiry:
      if (node.Price < 0 || !node.ExpiredAt.valid) {
        v.missing = true;
      } else {
        v.number = static_cast<double>(node.ExpiredAt.time.instant.unixSeconds());
      }
      break;
  }
  return v;
}

// Whether `a` comes before `b` in the key's own direction.
bool before(SortKey key, const SortValue& a, const SortValue& b) {
  switch (key) {
    case SortKey::server:
      return false;
    case SortKey::name:
      return a.text < b.text;
    case SortKey::status:
    case SortKey::expiry:
      return a.number < b.number;
    default:
      return a.number > b.number;
  }
}

}  // namespace

NodeFilter::NodeFilter(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    // Cuts the word at the next blank: "o  n" gives the words "o" and "n", and a text of blanks
    // gives none, which empty() reports.
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    words_.push_back(base::toLowerAscii(text.substr(i, end - i)));
    i = end;
  }
}

bool NodeFilter::matches(const Node& node, bool online) const {
  for (const std::string& word : words_) {
    // State words count when they are the whole word; a part such as "is:on" falls through to the
    // text search below.
    if (word == "is:online") {
      if (!online) return false;
      continue;
    }
    if (word == "is:offline") {
      if (online) return false;
      continue;
    }
    const bool hit = containsFolded(node.Name, word) || containsFolded(node.Region, word) ||
                     containsFolded(node.Group, word) || containsFolded(node.Tags, word) ||
                     containsFolded(node.OS, word) || containsFolded(node.IPv4, word) ||
                     containsFolded(node.IPv6, word) ||
                     base::toLowerAscii(node.UUID).starts_with(word);
    if (!hit) return false;
  }
  return true;
}

std::string_view sortKeyName(SortKey key) { return kSortKeyNames[static_cast<std::size_t>(key)]; }

std::optional<SortKey> sortKeyNamed(std::string_view name) {
  for (std::size_t i = 0; i < kSortKeyNames.size(); ++i) {
    if (kSortKeyNames[i] == name) return static_cast<SortKey>(i);
  }
  return std::nullopt;
}

SortKey nextSortKey(SortKey key) {
  // After expiry, the ninth key, (8 + 1) % 9 gives 0, which is server again.
  const auto next = (static_cast<std::size_t>(key) + 1) % kSortKeyNames.size();
  return static_cast<SortKey>(next);
}

std::string sortKeyList() {
  std::string out;
  for (const auto name : kSortKeyNames) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::vector<std::size_t> shownNodes(const Snapshot& snap, const ViewOptions& view) {
  struct Entry {
    std::size_t index;
    SortValue value;
  };
  std::vector<Entry> entries;
  entries.reserve(snap.Nodes.size());
  for (std::size_t i = 0; i < snap.Nodes.size(); ++i) {
    const Node& node = snap.Nodes[i];
    if (!view.filter.empty()) {
      const auto found = snap.Status.find(node.UUID);
      const bool online = found != snap.Status.end() && found->second.Online;
      if (!view.filter.matches(node, online)) continue;
    }
    entries.push_back(
        {i, view.sort == SortKey::server ? SortValue{} : sortValue(snap, node, view.sort)});
  }
  const SortKey key = view.sort;
  const bool reverse = view.reverse;
  // Stable, so that ties keep the snapshot's order. Reversing swaps the arguments of before()
  // rather than negating its result: negation would put two equal values each before the other,
  // which std::stable_sort does not allow.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.value.missing != b.value.missing) return b.value.missing;
    if (a.value.missing) return false;
    if (a.value.stale != b.value.stale) return b.value.stale;
    // Server entries carry blank values, so the reversed order has to come from the indexes.
    if (key == SortKey::server) return reverse ? a.index > b.index : false;
    return reverse ? before(key, b.value, a.value) : before(key, a.value, b.value);
  });
  std::vector<std::size_t> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.index);
  return out;
}

Snapshot applyView(Snapshot snap, const ViewOptions& view) {
  if (view.identity()) return snap;
  std::vector<Node> nodes;
  // Must come before the moves below, since the filter and the sort read texts from the nodes.
  const auto shown = shownNodes(snap, view);
  nodes.reserve(shown.size());
  std::vector<Node>& all = snap.Nodes.edit();  // copied only if another snapshot shares them
  // An index occurs at most once in shown, so no node is moved from twice.
  for (const std::size_t i : shown) nodes.push_back(std::move(all[i]));
  snap.Nodes = std::move(nodes);
  return snap;
}

}  // namespace tarn::komari
