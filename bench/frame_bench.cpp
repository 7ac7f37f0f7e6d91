// Frame cost of the list layer at 200x60 for fleets of 10, 1,000 and 10,000
// nodes, in the card grid and in the table. Only the visible cards or rows
// are built, so the three sizes should cost about the same.
//
//   frame_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tui/state/app.hpp"
#include "tui/frame.hpp"

namespace {

using namespace tarn;

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
constexpr int kWidth = 200;
constexpr int kHeight = 60;

// A fleet of `count` nodes across four regions; every seventh is offline and
// every fifth has no status at all, as after a partial latest-status reply.
tui::state::App makeApp(int count, tui::state::Mode mode) {
  tui::state::App app;
  app.loading = false;
  app.mode = mode;
  app.selected = count / 2;
  static const char* const regions[] = {"DE", "US", "SG", "JP"};
  app.snapshot.Nodes.edit().reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    komari::Node node;
    node.UUID = "node-" + std::to_string(i);
    node.Name = "server-" + std::to_string(i) + ".example";
    node.Region = regions[i % 4];
    node.OS = "Debian 12";
    node.MemTotal = 8 * kGiB;
    node.DiskTotal = 200 * kGiB;
    node.Group = i % 3 == 0 ? "prod" : "";
    node.Tags = "web;eu";
    node.Price = 4.5;
    app.snapshot.Nodes.edit().push_back(node);
    if (i % 5 == 4) continue;
    komari::Status s;
    s.Client = node.UUID;
    s.Online = i % 7 != 6;
    s.CPU = (i * 37) % 100 + 0.25;
    s.RAM = (i % 8) * kGiB;
    s.Disk = (i % 200) * kGiB;
    s.Load = 0.5;
    s.Load5 = 0.4;
    s.Load15 = 0.3;
    s.NetIn = 1000 * i;
    s.NetOut = 2000 * i;
    s.NetTotalUp = 3 * kGiB + i;
    s.NetTotalDown = 5 * kGiB + i;
    s.Connections = 40;
    s.Process = 120;
    s.Uptime = 86400 + i;
    app.snapshot.Status[node.UUID] = s;
    if (s.Online) ++app.snapshot.Online;
  }
  app.snapshot.Total = count;
  app.snapshot.RegionList = {"DE", "JP", "SG", "US"};
  app.snapshot.Public.SiteName = "Bench";
  app.snapshot.FetchedAt = base::now();
  return app;
}

void frame(benchmark::State& state, tui::state::Mode mode) {
  tui::state::App app = makeApp(static_cast<int>(state.range(0)), mode);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = tui::composeFrame(app, kWidth, kHeight);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}

void BM_SheetFrame(benchmark::State& state) { frame(state, tui::state::Mode::sheet); }
void BM_LineFrame(benchmark::State& state) { frame(state, tui::state::Mode::line); }

BENCHMARK(BM_SheetFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
