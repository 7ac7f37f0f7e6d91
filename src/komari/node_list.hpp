#pragma once
// The visible nodes of a snapshot, in display order, shared between
// snapshots. While a server's node lists stay the same, one refresh after
// another hands on the same list instead of building it again, so a list
// that is shared is never changed: edit() first gives the list one of its
// own.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "komari/records.hpp"

namespace tarn::komari {

class NodeList {
 public:
  using const_iterator = std::vector<Node>::const_iterator;

  NodeList() = default;
  // Takes the nodes over (implicit, so a vector or a braced list builds one).
  NodeList(std::vector<Node> nodes);
  NodeList(std::initializer_list<Node> nodes) : NodeList(std::vector<Node>(nodes)) {}

  std::size_t size() const { return nodes().size(); }
  bool empty() const { return nodes().empty(); }
  const Node& operator[](std::size_t i) const { return nodes()[i]; }
  const Node& front() const { return nodes().front(); }
  const Node& back() const { return nodes().back(); }
  const_iterator begin() const { return nodes().begin(); }
  const_iterator end() const { return nodes().end(); }

  // The nodes to change in place; copied first when another list shares
  // them. Meant for building lists (tests, benchmarks) on the thread that
  // owns every copy; the dashboard only reads.
  std::vector<Node>& edit();

  // True when both lists hand out the same nodes, not copies of them.
  bool sharesWith(const NodeList& other) const { return nodes_ && nodes_ == other.nodes_; }

 private:
  const std::vector<Node>& nodes() const;

  std::shared_ptr<std::vector<Node>> nodes_;  // null for no nodes
};

}  // namespace tarn::komari
