#pragma once
// Fixtures shared by the list layer's unit tests: small fleets built in code
// and the padding that the expected lines need.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "komari/records.hpp"
#include "komari/snapshot.hpp"
#include "tui/draw/draw_testing.hpp"
#include "tui/list/line_layout.hpp"
#include "tui/list/sheet_layout.hpp"
#include "tui/state/app.hpp"

namespace tarn::tui::listtest {

using testing::at;
using testing::kGiB;
using testing::useUTC;

// `s` followed by blanks up to `width` code points; every expected text in
// these tests is made of one-column characters, so this is its display width.
inline std::string pad(std::string_view s, int width) {
  return base::padRightCodePoints(s, static_cast<std::size_t>(width));
}

// `s` repeated `n` times.
inline std::string rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A node with the sizes the expected lines below are computed from.
inline komari::Node node(std::string uuid, std::string name, std::string region = "DE") {
  komari::Node n;
  n.UUID = std::move(uuid);
  n.Name = std::move(name);
  n.Region = std::move(region);
  n.OS = "Debian 12";
  n.MemTotal = 8 * kGiB;
  n.DiskTotal = 100 * kGiB;
  n.Group = "prod";
  n.Tags = "web;eu";
  return n;
}

// An online status: CPU 12.5 %, RAM 2 of 8 GiB (the total from the node),
// disk 50 of 100 GiB, up 1.50 KiB/s, down 10.0 MiB/s, 3 days 4 hours up.
inline komari::Status status(std::string uuid) {
  komari::Status s;
  s.Client = std::move(uuid);
  s.CPU = 12.5;
  s.RAM = 2 * kGiB;
  s.Disk = 50 * kGiB;
  s.DiskTotal = 100 * kGiB;
  s.Load = 0.5;
  s.Load5 = 0.25;
  s.Load15 = 0.1;
  s.NetOut = 1536;
  s.NetIn = 10485760;
  s.NetTotalUp = 10 * kGiB;
  s.NetTotalDown = 15 * kGiB;
  s.Process = 123;
  s.Connections = 40;
  s.Online = true;
  s.Uptime = 3 * 86400 + 4 * 3600;
  return s;
}

// An App showing `count` nodes "n0".."n<count-1>", all online with the
// status above; not loading, no colour.
inline state::App fleetApp(int count) {
  state::App app;
  app.style = draw::Style{false, true};
  app.loading = false;
  app.frameTime = at(2026, 7, 17, 12, 0, 0);
  for (int i = 0; i < count; ++i) {
    const std::string id = "uuid-" + std::to_string(i);
    app.snapshot.Nodes.edit().push_back(node(id, "n" + std::to_string(i)));
    app.snapshot.Status[id] = status(id);
  }
  app.snapshot.Total = count;
  app.snapshot.Online = count;
  return app;
}

}  // namespace tarn::tui::listtest

namespace tarn::tui::list {

// A body as a frame makes it: the layout pass, then drawing.
inline std::vector<std::string> renderSheetBody(state::App& app, int width, int height) {
  return drawSheet(app, layoutSheet(app, width, height)).lines;
}
inline std::vector<std::string> renderLineBody(state::App& app, int width, int height) {
  return drawLine(app, layoutLine(app, width, height)).lines;
}

}  // namespace tarn::tui::list
