#pragma once
// Fixtures shared by the detail layer's unit tests: a node, its live status
// and helpers to build a DetailInput without an App or a terminal.

#include <cstdint>
#include <string>
#include <vector>

#include "komari/records.hpp"
#include "komari/snapshot.hpp"
#include "tui/detail/layer.hpp"
#include "tui/detail/section.hpp"
#include "tui/state/app.hpp"
#include "tui/draw/draw_testing.hpp"

namespace tarn::tui::testing {

// A valid time at the given UTC calendar second.
inline komari::NullTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  komari::NullTime t;
  t.time.instant = at(y, mo, d, h, mi, s);
  t.valid = true;
  return t;
}

inline komari::Node sampleNode() {
  komari::Node n;
  n.UUID = "5f2c-node-a";
  n.Name = "alpha";
  n.CPUName = "AMD EPYC 7543";
  n.Virtualization = "kvm";
  n.Arch = "amd64";
  n.CPUCores = 4;
  n.CPUPhysicalCores = 2;
  n.OS = "Debian 12";
  n.KernelVersion = "6.1.0-18";
  n.Region = "DE";
  n.MemTotal = 8 * kGiB;
  n.SwapTotal = 0;
  n.DiskTotal = 100 * kGiB;
  n.Version = "1.0.4";
  n.Group = "prod";
  n.Tags = "web;eu";
  return n;
}

inline komari::Status sampleStatus() {
  komari::Status s;
  s.Client = "5f2c-node-a";
  s.Time = utc(2026, 7, 17, 1, 2, 3);
  s.CPU = 12.5;
  s.RAM = 2 * kGiB;
  s.Disk = 50 * kGiB;
  s.DiskTotal = 100 * kGiB;
  s.Load = 0.5;
  s.Load5 = 0.25;
  s.Load15 = 0.1;
  s.Temp = 41.3;
  s.NetOut = 1536;
  s.NetIn = 10485760;
  s.NetTotalUp = 10 * kGiB;
  s.NetTotalDown = 15 * kGiB;
  s.Process = 123;
  s.Connections = 40;
  s.ConnectionsUDP = 7;
  s.Online = true;
  s.Uptime = 3 * 86400 + 4 * 3600;
  return s;
}

// Owns everything a DetailInput refers to, so a test can change one piece and
// build the input again.
struct Subject {
  komari::Node node = sampleNode();
  komari::Status status = sampleStatus();
  komari::Snapshot snapshot;
  state::NodeDetail entry;
  draw::Style style{false, true};
  int window = 0;
  bool hasAPIKey = false;
  std::string auth = "guest";

  detail::DetailInput input() const {
    return detail::DetailInput{node, status, snapshot, entry, style, window, hasAPIKey, auth};
  }
};

inline std::vector<std::string> titles(const std::vector<detail::DetailSection>& sections) {
  std::vector<std::string> out;
  for (const detail::DetailSection& s : sections) out.push_back(s.Title);
  return out;
}

// The section titled `title`; fails the test through an empty section when absent.
inline detail::DetailSection find(const std::vector<detail::DetailSection>& sections,
                                  const std::string& title) {
  for (const detail::DetailSection& s : sections) {
    if (s.Title == title) return s;
  }
  return detail::DetailSection{"<missing " + title + ">", {}, {}};
}

}  // namespace tarn::tui::testing

namespace tarn::tui::detail {

// The body as a frame makes it: the layout pass, then drawing.
inline std::vector<std::string> renderDetailBody(state::App& app, int width, int height) {
  return drawDetail(app, layoutDetail(app, width, height)).lines;
}

}  // namespace tarn::tui::detail
