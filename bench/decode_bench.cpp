// Reply decoding speed: bytes of a JSON-RPC reply to typed records, next to
// simdjson's own parse-and-walk of the same bytes, and NewSnapshot.
//
// The generated replies are also written to
//   $TMPDIR/tarn-decode-bench-status.json and .../tarn-decode-bench-load.json
// so that other readers can be timed on the same bytes, for example:
//   time jq -c . $TMPDIR/tarn-decode-bench-status.json > /dev/null
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "komari/decode.hpp"
#include "simdjson_walk.hpp"
#include "komari/snapshot.hpp"

namespace {

using tarn::komari::DecodeTarget;

// On a busy machine the fastest round is the steadiest figure; it is
// reported next to the median when the bench runs with repetitions.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The product wraps in 32-bit unsigned arithmetic, so the first group looks scattered while the
// last group holds i itself and keeps the ids distinct. For i = 1 the result is
// 9e3779b1-5d2c-4e8a-9b1f-000000000001.
std::string uuidOf(int i) { return fmt::format("{:08x}-5d2c-4e8a-9b1f-{:012x}", i * 2654435761u, i); }

// Nanos must lie in 0 to 999,999,999, since the field is padded to nine digits but not cut to
// them.
std::string timeAt(std::int64_t second, int nanos) {
  const std::int64_t base = 1'784'250'000;  // July 2026
  const std::int64_t t = base + second;
  // The split into day and rest relies on t not being negative, as integer division rounds toward
  // zero. The base leaves a rest of 3,600 seconds, so second 0 prints as 01:00:00.
  const std::int64_t day = t / 86400, rem = t % 86400;
  // Days since the epoch to a civil date, good enough for the bench.
  const auto ymd = std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{day}}};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:09}Z", int(ymd.year()),
                     unsigned(ymd.month()), unsigned(ymd.day()), rem / 3600, rem / 60 % 60,
                     rem % 60, nanos);
}

// One status object as a current server writes it.
std::string statusJSON(std::mt19937_64& rng, const std::string& uuid, std::int64_t second,
                       bool latest) {
  std::uniform_real_distribution<double> pct(0, 100);
  std::uniform_int_distribution<std::int64_t> bytes(1 << 20, std::int64_t{1} << 40);
  std::uniform_int_distribution<std::int64_t> rate(0, 1 << 24);
  // The remainders keep used figures below their totals: bytes can reach 2^40, but ram stays under
  // the ram_total of 17179869184. Cpu is printed with as many digits as the double needs, load
  // with two. Doubled braces are fmt's escape for literal ones.
  std::string s = fmt::format(
      R"({{"client":"{}","time":"{}","cpu":{},"gpu":0,"ram":{},"ram_total":17179869184,)"
      R"("swap":{},"swap_total":2147483648,"load":{:.2f},)",
      uuid, timeAt(second, static_cast<int>(rng() % 1'000'000'000)), pct(rng), bytes(rng) % 17179869184,
      bytes(rng) % 2147483648, pct(rng) / 25);
  if (latest) s += fmt::format(R"("load5":{:.2f},"load15":{:.2f},)", pct(rng) / 25, pct(rng) / 25);
  // The object is left open here, without a trailing comma, so each branch below starts with its
  // own comma.
  s += fmt::format(
      R"("temp":0,"disk":{},"disk_total":1099511627776,"net_in":{},"net_out":{},)"
      R"("net_total_up":{},"net_total_down":{},"process":{},"connections":{},"connections_udp":{})",
      bytes(rng) % 1099511627776, rate(rng), rate(rng), bytes(rng) * 7, bytes(rng) * 9,
      100 + rng() % 400, rng() % 2000, rng() % 200);
  if (latest) {
    // Of the closing braces at the end, one ends the last placeholder and the other four print as
    // two, closing entry "2" and ping. The status object itself is closed after the branches.
    s += fmt::format(
        R"(,"online":true,"uptime":{},"ping":{{"1":{{"name":"CT","latest":{},"avg":{:.1f},)"
        R"("tail":{:.2f},"loss":{:.1f},"min":{},"max":{}}},"2":{{"name":"CU","latest":{},)"
        R"("avg":{:.1f},"tail":{:.2f},"loss":0,"min":{},"max":{}}}}})",
        rng() % 10'000'000, 20 + rng() % 80, pct(rng), pct(rng) / 100, pct(rng) / 20, 20 + rng() % 10,
        100 + rng() % 100, 30 + rng() % 80, pct(rng), pct(rng) / 100, 30 + rng() % 10,
        120 + rng() % 100);
  } else {
    s += fmt::format(R"(,"traffic_up":{},"traffic_down":{})", rate(rng), rate(rng));
  }
  s += "}";
  return s;
}

// The result is an object keyed by UUID, with one status per node. The fixed seed makes repeated
// runs of one build decode the same bytes.
std::string latestStatusReply(int nodes) {
  std::mt19937_64 rng(42);
  std::string s = R"({"jsonrpc":"2.0","id":1,"result":{)";
  for (int i = 0; i < nodes; ++i) {
    if (i > 0) s += ',';
    const std::string u = uuidOf(i);
    s += fmt::format(R"("{}":)", u);
    s += statusJSON(rng, u, 0, true);
  }
  // This is a plain append, not a format string, so both braces are literal: one closes result,
  // the other the reply.
  s += "}}";
  return s;
}

// All samples belong to one node and stand 72 seconds apart, so 1,200 of them span 86,400 seconds,
// one day. The last sample is at 1,199 * 72 = 86,328, one step before "to".
std::string loadRecordsReply(int samples) {
  std::mt19937_64 rng(7);
  const std::string u = uuidOf(0);
  std::string s = fmt::format(R"({{"jsonrpc":"2.0","id":1,"result":{{"count":{},"records":{{"{}":[)",
                              samples, u);
  for (int i = 0; i < samples; ++i) {
    if (i > 0) s += ',';
    s += statusJSON(rng, u, i * 72, false);
  }
  // After formatting, the braces close records first, then result and the reply, so from and to
  // sit beside count and records inside result.
  s += fmt::format(R"(]}},"from":"{}","to":"{}"}}}})", timeAt(0, 0), timeAt(samples * 72, 0));
  return s;
}

void writeFile(const std::string& name, const std::string& text) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
  // The temporary stream is flushed and closed at the end of this statement. Its state is not
  // checked: the benchmarks read the string in memory and run without the file.
  std::ofstream(path, std::ios::binary) << text;
}

const std::string& statusBody() {
  // The static is built on the first call, so a filtered run that needs no status reply neither
  // generates it nor writes its file. The reference stays valid until the program exits.
  static const std::string body = [] {
    std::string b = latestStatusReply(10'000);
    writeFile("tarn-decode-bench-status.json", b);
    return b;
  }();
  return body;
}

const std::string& loadBody() {
  static const std::string body = [] {
    std::string b = loadRecordsReply(1'200);
    writeFile("tarn-decode-bench-load.json", b);
    return b;
  }();
  return body;
}

void BM_DecodeLatestStatus(benchmark::State& state) {
  // The copy is made before the loop, outside the timing, and the same string serves all rounds.
  std::string body = statusBody();
  for (auto _ : state) {
    // Each round builds and frees its records, as a refresh does.
    tarn::komari::StatusMap out;
    auto st = tarn::komari::decodeRPCReply("common:getNodesLatestStatus", body, &out);
    // The generated UUIDs are distinct, so a map of any other size means that records were lost or
    // added even though the decoder reported success.
    if (!st || out.size() != 10'000) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeLatestStatus)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_DecodeLoadRecords(benchmark::State& state) {
  std::string body = loadBody();
  for (auto _ : state) {
    tarn::komari::LoadRecordsResp out;
    auto st = tarn::komari::decodeRPCReply("common:getRecords", body, &out);
    // The records form a list under one UUID, so the expected size is the number of samples, not
    // of nodes.
    if (!st || out.Records.size() != 1'200) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeLoadRecords)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void simdjsonWalk(benchmark::State& state, const std::string& text) {
  // simdjson reads past the end of its input and needs spare bytes there. The padded copy is made
  // once, before the timing starts.
  simdjson::padded_string padded(text);
  // One parser serves all rounds, so its buffers are allocated early and reused, and the rounds
  // measure parsing rather than allocation.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    double sum = 0;
    if (!tarn::bench::parseAndWalk(parser, padded, sum)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SimdjsonWalkLatestStatus(benchmark::State& state) { simdjsonWalk(state, statusBody()); }
BENCHMARK(BM_SimdjsonWalkLatestStatus)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_SimdjsonWalkLoadRecords(benchmark::State& state) { simdjsonWalk(state, loadBody()); }
BENCHMARK(BM_SimdjsonWalkLoadRecords)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Nodes and statuses are built once before the loop, one status per node under the same UUID.
void BM_NewSnapshot(benchmark::State& state) {
  tarn::komari::NodeMap nodes;
  tarn::komari::StatusMap status;
  std::mt19937_64 rng(3);
  for (int i = 0; i < 10'000; ++i) {
    tarn::komari::Node n;
    n.UUID = uuidOf(i);
    // Names and weights are drawn from small ranges and can repeat among the nodes, so neither
    // identifies a node; the UUID does.
    n.Name = fmt::format("node-{:04}", rng() % 10'000);
    n.Weight = static_cast<std::int64_t>(rng() % 20);
    n.Region = fmt::format("region-{}", rng() % 30);
    n.Hidden = i % 23 == 0;
    n.CPUName = "AMD EPYC 7763 64-Core Processor";
    n.OS = "Debian GNU/Linux 12 (bookworm)";
    tarn::komari::Status s;
    s.Online = i % 10 != 9;
    s.NetTotalUp = static_cast<std::int64_t>(rng() % (1ull << 40));
    s.NetIn = static_cast<std::int64_t>(rng() % (1 << 24));
    // The status goes in first because the next line moves n, and its UUID with it, into the node
    // map.
    status.emplace(n.UUID, s);
    nodes.emplace(n.UUID, std::move(n));
  }
  for (auto _ : state) {
    // The status map is handed over by value; its copy is not what is measured.
    state.PauseTiming();
    // The call below consumes its status map, so each round needs a new copy of the full one.
    tarn::komari::StatusMap copy = status;
    state.ResumeTiming();
    auto snap = tarn::komari::NewSnapshot("http://127.0.0.1", nodes, std::move(copy), {});
    // The snapshot is freed at the end of the loop body with the clock running, so the figure
    // covers building and freeing it.
    benchmark::DoNotOptimize(snap);
  }
  // An item is one node, so the rate reads as nodes per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 10'000));
}
BENCHMARK(BM_NewSnapshot)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
