/*
 * Keeps the nodes in a shared vector that edit() copies before a write when its use count is above
 * one, while nodes() reads a null pointer as an empty list.
 */
#include "komari/node_list.hpp"

#include <utility>

namespace tarn::komari {

NodeList::NodeList(std::vector<Node> nodes)
    : nodes_(std::make_shared<std::vector<Node>>(std::move(nodes))) {}

std::vector<Node>& NodeList::edit() {
  if (!nodes_) {
    nodes_ = std::make_shared<std::vector<Node>>();
  } else if (nodes_.use_count() > 1) {
    nodes_ = std::make_shared<std::vector<Node>>(*nodes_);
  }
  return *nodes_;
}

const std::vector<Node>& NodeList::nodes() const {
  static const std::vector<Node> kNone;
  return nodes_ ? *nodes_ : kNone;
}

}  // namespace tarn::komari
