#pragma once
// What a frame drew where: the boxes of the things a click can pick (server
// cards and table rows, detail tabs, time windows), recorded while the frame
// is drawn, so that a click is looked up in what the screen shows instead of
// working the layout out again.

#include <span>
#include <string>
#include <vector>

#include "tui/draw/box.hpp"

namespace tarn::tui::state {

enum class Target {
  node,    // a server card or table row; the index is its position among the shown servers
  tab,     // a label of the detail tab bar; the index is the tab
  window,  // a label of the time-window bar; the index is the window
};

struct Hit {
  Target target = Target::node;
  int index = 0;
  draw::Box box;
  friend bool operator==(const Hit&, const Hit&) = default;
};

class HitMap {
 public:
  // Records `box` as showing `target` number `index`; an empty box is left out.
  void add(Target target, int index, draw::Box box) {
    if (!box.empty()) hits_.push_back(Hit{target, index, box});
  }
  // Records everything `other` holds, moved `columns` right and `rows` down.
  void append(const HitMap& other, int columns, int rows) {
    for (const Hit& hit : other.hits_) {
      hits_.push_back(Hit{hit.target, hit.index, hit.box.moved(columns, rows)});
    }
  }
  // What the cell at `column` and `row` shows; nullptr for nothing a click picks.
  const Hit* at(int column, int row) const {
    for (const Hit& hit : hits_) {
      if (hit.box.contains(column, row)) return &hit;
    }
    return nullptr;
  }
  std::span<const Hit> hits() const { return hits_; }

 private:
  std::vector<Hit> hits_;
};

// The lines drawn for part of a frame and where its hits lie, in cells of
// those lines.
struct Drawn {
  std::vector<std::string> lines;
  HitMap map;
};

}  // namespace tarn::tui::state
