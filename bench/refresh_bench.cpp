// What a refresh costs the client, in two parts.
//
// At 10,000 nodes, without the network: the exchanges of refreshes are
// captured once from komari-sim (with an API key), then replayed through the
// client. A first refresh (as `tarn --once`) sends everything in one batch
// and decodes it whole; the refresh a minute on sends the same batch and
// takes the nodes over from the refresh before while the node lists repeat;
// every refresh in between asks for the latest statuses alone. Rounds
// alternate between two captured refreshes whose node lists are the same
// bytes and whose statuses differ, as between two refreshes of a real
// server; each frees the snapshot before it, as the dashboard does. Next to
// them: the decoding alone (every reply of the batch; the statuses alone),
// the split of the batch answer into its replies, and simdjson's own parse
// and walk of the same bytes.
//
// Over loopback against komari-sim with a delay per exchange (--latency):
// the wall time of a first refresh (a new client, as `tarn --once`), of a
// dashboard refresh after the first, and of the refresh a minute on, where
// the server answers batches and where it refuses them; with the exchanges
// and the reply bytes of each refresh, and the time in round trips.
//
//   build/bench/bench/refresh_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   build/bench/bench/refresh_bench --benchmark_filter=OverLatency
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/sim_process.hpp"
#include "komari/batch_reply.hpp"
#include "komari/client.hpp"
#include "komari/decode.hpp"
#include "simdjson_walk.hpp"

namespace {

using tarn::komari::HTTPReply;
using tarn::komari::HTTPRequest;

constexpr const char* kKey = "bench-api-key-0123456789";
constexpr int kNodes = 10'000;

struct Exchange {
  HTTPRequest request;
  HTTPReply reply;
};

// The exchanges of one first refresh (the batch) and of one refresh of the
// statuses alone, taken at about the same moment.
struct Round {
  Exchange batch;
  Exchange statuses;
};

// The path and body: the replaying client has another host.
std::string keyOf(const HTTPRequest& r) {
  const auto path = r.url.find('/', r.url.find("://") + 3);
  return r.url.substr(path == std::string::npos ? r.url.size() : path) + '\n' + r.body;
}

// A cache whose site facts never age: every refresh after the first asks
// for the statuses alone.
tarn::komari::NodeCache frozenCache() {
  const auto at = tarn::base::Clock::now();
  return tarn::komari::NodeCache([at] { return at; });
}

// Two rounds, in the order the client made them.
const std::vector<Round>& captured() {
  static const std::vector<Round> rounds = [] {
    tarn::testing::SimProcess sim({"--nodes", std::to_string(kNodes), "--api-key", kKey});
    const auto transport = tarn::komari::networkExchange(30 * tarn::base::kSecond);
    std::vector<Exchange> current;
    auto client = tarn::komari::NewClientWithExchange(
        sim.url(), kKey, [&](const tarn::base::Context& ctx, const HTTPRequest& req) {
          auto reply = transport(ctx, req);
          if (reply) current.push_back({req, *reply});
          return reply;
        });
    const auto ctx = tarn::base::Context::background();
    std::vector<Round> out;
    // The simulated figures move with the wall clock: take refreshes until
    // the latest statuses differ from the first one's.
    while (out.size() < 2) {
      current.clear();
      auto cache = frozenCache();
      if (!client->Snapshot(ctx, cache) || !client->Snapshot(ctx, cache) || current.size() != 2) {
        throw std::runtime_error("refreshes against komari-sim failed");
      }
      Round round{current[0], current[1]};
      if (out.size() == 1 && round.statuses.reply.body == out[0].statuses.reply.body) continue;
      out.push_back(std::move(round));
    }
    return out;
  }();
  return rounds;
}

// A fresh copy of a reply body with the spare bytes behind it that the
// network exchange reserves for the JSON reader, so that decoding does not
// regrow it (which the dashboard never pays for).
std::string freshBody(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 64);
  out.append(body);
  return out;
}

enum class Kind { first, statuses, minute };

// Replays the captured rounds in turn: each iteration one refresh of `kind`.
void replayRefreshes(benchmark::State& state, Kind kind) {
  const auto& rounds = captured();
  std::vector<std::map<std::string, const HTTPReply*>> byRequest(rounds.size());
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    for (const Exchange* e : {&rounds[i].batch, &rounds[i].statuses}) {
      byRequest[i][keyOf(e->request)] = &e->reply;
    }
  }
  std::size_t round = 0;
  std::int64_t exchanges = 0;
  std::int64_t bytes = 0;
  auto client = tarn::komari::NewClientWithExchange(
      "http://127.0.0.1:1", kKey,
      [&](const tarn::base::Context&, const HTTPRequest& req) -> tarn::base::Result<HTTPReply> {
        const auto& replies = byRequest[round % byRequest.size()];
        const auto it = replies.find(keyOf(req));
        if (it == replies.end()) return tarn::base::fail("no captured reply for " + req.body);
        ++exchanges;
        bytes += static_cast<std::int64_t>(it->second->body.size());
        return HTTPReply{it->second->status, freshBody(it->second->body)};
      });
  const auto ctx = tarn::base::Context::background();
  auto cache = frozenCache();
  if (kind != Kind::first && !client->Snapshot(ctx, cache)) {
    state.SkipWithError("first refresh failed");
    return;
  }
  exchanges = bytes = 0;
  ++round;
  tarn::komari::Snapshot shown;
  for (auto _ : state) {
    auto snap = kind == Kind::first      ? client->Snapshot(ctx)
                : kind == Kind::statuses ? client->Snapshot(ctx, cache)
                                         : client->Snapshot(ctx, cache, tarn::komari::Reload::everything);
    if (!snap) {
      state.SkipWithError(snap.error().message.c_str());
      return;
    }
    shown = std::move(*snap);  // the previous snapshot is freed here
    ++round;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(shown.Total);
  state.counters["exchanges"] = static_cast<double>(exchanges) / n;
  state.counters["reply_bytes"] = static_cast<double>(bytes) / n;
  state.SetBytesProcessed(bytes);
}

// A first refresh: everything in one batch, decoded whole (`tarn --once`).
void BM_Refresh(benchmark::State& state) { replayRefreshes(state, Kind::first); }
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// The dashboard's refresh a minute on: everything again, the nodes taken
// over from the refresh before while the node lists repeat.
void BM_RefreshKeepingNodes(benchmark::State& state) { replayRefreshes(state, Kind::minute); }
BENCHMARK(BM_RefreshKeepingNodes)->Unit(benchmark::kMillisecond);

// The dashboard's refresh in between: the statuses alone.
void BM_RefreshStatuses(benchmark::State& state) { replayRefreshes(state, Kind::statuses); }
BENCHMARK(BM_RefreshStatuses)->Unit(benchmark::kMillisecond);

// The replies of the captured batch, each with the method that asked for it.
struct Reply {
  std::string method;
  std::string body;
};
const std::vector<Reply>& batchReplies() {
  static const std::vector<Reply> replies = [] {
    const Exchange& e = captured()[0].batch;
    std::vector<Reply> out;
    simdjson::dom::parser parser;
    for (auto request : parser.parse(e.request.body).get_array()) {
      out.push_back({std::string(request["method"].get_string().value()), {}});
    }
    auto parts = tarn::komari::splitBatchReply(e.reply.body, out.size());
    if (!parts) throw std::runtime_error("the captured batch answer does not split");
    for (std::size_t i = 0; i < out.size(); ++i) out[i].body = std::string((*parts)[i]);
    return out;
  }();
  return replies;
}

// Every reply of a first refresh decoded into its records, nothing reused.
void BM_DecodeReplies(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (const auto& r : batchReplies()) bytes += static_cast<std::int64_t>(r.body.size());
  for (auto _ : state) {
    for (const auto& r : batchReplies()) {
      state.PauseTiming();
      std::string body = freshBody(r.body);
      state.ResumeTiming();
      const std::string& method = r.method;
      tarn::base::Status st;
      if (method == "common:getNodes" || method == "admin:listClients") {
        tarn::komari::NodeMap out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else if (method == "common:getNodesLatestStatus") {
        tarn::komari::StatusMap out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else if (method == "common:getPublicInfo") {
        tarn::komari::PublicInfo out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else if (method == "common:getVersion") {
        tarn::komari::VersionInfo out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else if (method == "common:getMe") {
        tarn::komari::MeInfo out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else if (method == "rpc.version") {
        std::string out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else {
        std::vector<std::string> out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      }
      if (!st) state.SkipWithError(st.error().message.c_str());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_DecodeReplies)->Unit(benchmark::kMillisecond);

// The one reply that changes between refreshes, decoded into its records
// (and freed, as in BM_DecodeReplies).
void BM_DecodeLatestStatus(benchmark::State& state) {
  const HTTPReply& reply = captured()[0].statuses.reply;
  for (auto _ : state) {
    state.PauseTiming();
    std::string body = freshBody(reply.body);
    tarn::komari::StatusMap out;
    state.ResumeTiming();
    auto st = tarn::komari::decodeRPCReply("common:getNodesLatestStatus", body, &out);
    if (!st) state.SkipWithError(st.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(reply.body.size()));
}
BENCHMARK(BM_DecodeLatestStatus)->Unit(benchmark::kMillisecond);

// Finding the replies in the answer to a first refresh's batch: what the
// batch adds to the decoding.
void BM_SplitBatchReply(benchmark::State& state) {
  const Exchange& e = captured()[0].batch;
  const std::size_t count = batchReplies().size();
  for (auto _ : state) {
    auto parts = tarn::komari::splitBatchReply(e.reply.body, count);
    if (!parts) state.SkipWithError("the batch answer does not split");
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(e.reply.body.size()));
}
BENCHMARK(BM_SplitBatchReply)->Unit(benchmark::kMillisecond);

void simdjsonWalk(benchmark::State& state, const std::vector<const std::string*>& bodies) {
  std::vector<simdjson::padded_string> texts;
  std::int64_t bytes = 0;
  for (const auto* b : bodies) {
    texts.emplace_back(*b);
    bytes += static_cast<std::int64_t>(b->size());
  }
  simdjson::dom::parser parser;
  for (auto _ : state) {
    double sum = 0;
    for (const auto& t : texts) {
      if (!tarn::bench::parseAndWalk(parser, t, sum)) state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void BM_SimdjsonWalkReplies(benchmark::State& state) {
  std::vector<const std::string*> all;
  for (const auto& r : batchReplies()) all.push_back(&r.body);
  simdjsonWalk(state, all);
}
BENCHMARK(BM_SimdjsonWalkReplies)->Unit(benchmark::kMillisecond);

void BM_SimdjsonWalkLatestStatus(benchmark::State& state) {
  simdjsonWalk(state, {&captured()[0].statuses.reply.body});
}
BENCHMARK(BM_SimdjsonWalkLatestStatus)->Unit(benchmark::kMillisecond);

// Args: nodes, delay per exchange in ms, batches answered (1) or refused
// (0), and the refresh: 0 a first one (a new client), 1 a dashboard refresh
// after the first, 2 the dashboard's refresh a minute on.
void BM_RefreshOverLatency(benchmark::State& state) {
  const auto nodes = state.range(0);
  const auto latency = state.range(1);
  const bool batches = state.range(2) != 0;
  const auto kind = static_cast<Kind>(state.range(3));
  std::vector<std::string> args{"--nodes", std::to_string(nodes), "--api-key", kKey, "--latency",
                                std::to_string(latency) + "ms"};
  if (!batches) args.emplace_back("--no-batches");
  tarn::testing::SimProcess sim(args);
  const auto ctx = tarn::base::Context::background();
  const auto newClient = [&] {
    auto c = tarn::komari::NewClientWithOptions(sim.url(), kKey, 30 * tarn::base::kSecond);
    if (!c) throw std::runtime_error(c.error().message);
    return std::move(*c);
  };
  tarn::komari::Client kept = newClient();
  auto cache = frozenCache();
  // The dashboard's first refresh (and its refused try) comes before.
  if (kind != Kind::first && !kept.Snapshot(ctx, cache)) {
    state.SkipWithError("first refresh failed");
    return;
  }
  sim.reset();
  tarn::komari::Snapshot shown;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    tarn::base::Result<tarn::komari::Snapshot> snap;
    if (kind == Kind::first) {
      snap = newClient().Snapshot(ctx);
    } else {
      snap = kept.Snapshot(ctx, cache,
                           kind == Kind::minute ? tarn::komari::Reload::everything
                                                : tarn::komari::Reload::asNeeded);
    }
    if (!snap) {
      state.SkipWithError(snap.error().message.c_str());
      return;
    }
    shown = std::move(*snap);
  }
  const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - started;
  const auto n = static_cast<double>(state.iterations());
  state.counters["exchanges"] = static_cast<double>(sim.requests()) / n;
  state.counters["reply_bytes"] = static_cast<double>(sim.replyBytes()) / n;
  // The wall time of a refresh in delays of one exchange.
  if (latency > 0) state.counters["round_trips"] = wall.count() / n / static_cast<double>(latency);
}
BENCHMARK(BM_RefreshOverLatency)
    ->ArgNames({"nodes", "ms", "batches", "refresh"})
    ->ArgsProduct({{50}, {0, 50, 100, 300}, {1, 0}, {0, 1, 2}})
    ->Args({10'000, 0, 1, 0})
    ->Args({10'000, 0, 1, 1})
    ->Args({10'000, 0, 1, 2})
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
