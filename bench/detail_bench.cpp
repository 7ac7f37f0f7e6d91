// Frame cost of the detail layer at 200x60: the history tab over a 30-day
// window of 1,200 load records against the overview tab of the same node.
//
//   detail_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "tui/state/app.hpp"
#include "tui/frame.hpp"

namespace {

using namespace tarn;

// The 64-bit type matters to the products below: 16 * kGiB is already 17,179,869,184, beyond a
// 32-bit int.
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
constexpr int kWidth = 200;
constexpr int kHeight = 60;
constexpr int kSamples = 1200;
// The same value goes into app.window, the entry's Window and its DetailKey, so the stored history
// is filed under the window that the app has selected.
constexpr int kWindow30d = 4;

komari::NullTime at(base::Time t) {
  komari::NullTime n;
  n.time.instant = t;
  n.valid = true;
  return n;
}

// Builds the app state by hand, without a server. The data are alike for both tabs apart from the
// moment they are built, so a difference in frame cost comes from the tab.
tui::state::App makeApp(int tab) {
  tui::state::App app;
  app.loading = false;
  app.detail = true;
  app.tab = tab;
  app.window = kWindow30d;

  komari::Node node;
  node.UUID = "3b1f0c2e-bench";
  node.Name = "bench-node";
  node.Region = "DE";
  node.OS = "Debian 12";
  node.Arch = "amd64";
  node.MemTotal = 16 * kGiB;
  node.DiskTotal = 400 * kGiB;
  node.TrafficLimit = 1024 * kGiB;
  app.snapshot.Nodes = {node};

  // One reading of the clock serves the live status, the fetch time and the samples, so their
  // distances are exact.
  const base::Time now = base::now();
  komari::Status live;
  live.Time = at(now);
  live.Online = true;
  live.CPU = 23.4;
  live.RAM = 5 * kGiB;
  live.Disk = 120 * kGiB;
  live.NetOut = 123456;
  live.NetIn = 654321;
  live.Uptime = 12 * 86400;
  app.snapshot.Status[node.UUID] = live;

  tui::state::NodeDetail entry;
  entry.UUID = node.UUID;
  entry.Window = kWindow30d;
  entry.FetchedAt = now;
  const auto step = std::chrono::minutes(36);  // 1,200 samples over 30 days
  for (int i = 0; i < kSamples; ++i) {
    const double x = static_cast<double>(i);
    komari::Status s;
    // Samples run from oldest to newest: i = 0 lies 1,200 * 36 minutes, or 30 days, before now,
    // and i = 1,199 lies 36 minutes before it.
    s.Time = at(now - step * (kSamples - i));
    // The waves have different periods, so the curves do not move in step, and their offsets keep
    // them in range: cpu runs from 10 to 70, RAM from 4 to 8 GiB of the node's 16.
    s.CPU = 40 + 30 * std::sin(x / 17);
    s.RAM = static_cast<std::int64_t>((6 + 2 * std::cos(x / 23)) * static_cast<double>(kGiB));
    // Disk grows by 1 MiB per sample. The product with i is computed in int, which holds up to i =
    // 2,047; the last sample here gives 1,257,242,624.
    s.Disk = 120 * kGiB + i * 1024 * 1024;
    s.NetOut = static_cast<std::int64_t>(200000 + 150000 * std::sin(x / 5));
    s.NetIn = static_cast<std::int64_t>(400000 + 300000 * std::cos(x / 7));
    s.Connections = 100 + i % 37;
    s.Process = 200 + i % 11;
    s.Load = 1 + std::sin(x / 13);
    entry.Load.Records.push_back(s);
  }
  // Front and back need at least one record, and they are the earliest and latest times because
  // the loop appends in time order.
  entry.Load.From = entry.Load.Records.front().Time;
  entry.Load.To = entry.Load.Records.back().Time;
  app.nodeDetail[tui::state::DetailKey{node.UUID, kWindow30d}] = std::move(entry);
  return app;
}

void runFrames(benchmark::State& state, int tab) {
  tui::state::App app = makeApp(tab);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string frame = tui::composeFrame(app, kWidth, kHeight);
    bytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  // The sizes are summed over all frames and divided here, giving the mean size of a frame. The
  // lower bound of 1 keeps the division defined when no iteration ran.
  state.counters["frame_bytes"] =
      static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_DetailFrameOverview(benchmark::State& state) { runFrames(state, 0); }
void BM_DetailFrameHistory30d(benchmark::State& state) { runFrames(state, 2); }

// Both frames in turn within each iteration, so that a busy machine slows
// them alike; reports each one's mean time and their ratio.
void BM_DetailFramePair(benchmark::State& state) {
  // Each tab has its own app, so drawing one frame cannot change the state that the other is drawn
  // from.
  tui::state::App overview = makeApp(0);
  tui::state::App history = makeApp(2);
  using Clock = std::chrono::steady_clock;
  // The braces start the sums at zero; without them the durations would be uninitialised.
  Clock::duration overviewTime{};
  Clock::duration historyTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::string a = tui::composeFrame(overview, kWidth, kHeight);
    // This reading ends the first frame and starts the second, so no gap is left between them.
    // Both strings are freed after t2, outside the two sums.
    const auto t1 = Clock::now();
    const std::string b = tui::composeFrame(history, kWidth, kHeight);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    overviewTime += t1 - t0;
    historyTime += t2 - t1;
  }
  const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  const double o = std::chrono::duration<double, std::nano>(overviewTime).count() / n;
  const double h = std::chrono::duration<double, std::nano>(historyTime).count() / n;
  state.counters["overview_ns"] = o;
  state.counters["history_ns"] = h;
  // A ratio of 2.5 means that a history frame takes two and a half times as long as an overview
  // frame. Zero stands for no measured overview time.
  state.counters["ratio"] = o > 0 ? h / o : 0;
}

BENCHMARK(BM_DetailFrameOverview);
BENCHMARK(BM_DetailFrameHistory30d);
BENCHMARK(BM_DetailFramePair);

}  // namespace
