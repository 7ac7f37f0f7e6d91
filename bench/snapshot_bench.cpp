// Whole snapshots against the simulated server over loopback: the time of
// one snapshot (eight exchanges with an API key) for 100 and 10,000 nodes,
// and the TCP connections that ten snapshots in a row open (goal: one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../tests/sim_process.hpp"
#include "komari/client.hpp"

namespace {

constexpr const char* kKey = "bench-api-key-0123456789";

void BM_Snapshot(benchmark::State& state) {
  const auto nodes = state.range(0);
  tarn::testing::SimProcess sim({"--nodes", std::to_string(nodes), "--api-key", kKey});
  auto client = tarn::komari::NewClientWithOptions(sim.url(), kKey, 30 * tarn::base::kSecond);
  if (!client) {
    state.SkipWithError(client.error().message.c_str());
    return;
  }
  const auto ctx = tarn::base::Context::background();
  // Warm the connection so that the first round does not pay for it.
  if (!client->Snapshot(ctx)) {
    state.SkipWithError("snapshot failed");
    return;
  }
  std::int64_t visible = 0;
  for (auto _ : state) {
    auto snap = client->Snapshot(ctx);
    if (!snap) {
      state.SkipWithError(snap.error().message.c_str());
      return;
    }
    visible = snap->Total;
  }
  state.counters["visible_nodes"] = static_cast<double>(visible);

  // Ten snapshots in a row, counted by the server from a fresh start.
  auto fresh = tarn::komari::NewClientWithOptions(sim.url(), kKey, 30 * tarn::base::kSecond);
  sim.reset();
  for (int i = 0; i < 10; ++i) {
    if (!fresh->Snapshot(ctx)) {
      state.SkipWithError("snapshot failed");
      return;
    }
  }
  state.counters["connections_per_10"] = static_cast<double>(sim.connections());
  state.counters["requests_per_10"] = static_cast<double>(sim.requests());
}
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Snapshot)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
