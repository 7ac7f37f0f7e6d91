// One refresh's client work at 10,000 nodes, without the network: the
// replies of whole snapshots are captured once from komari-sim (with an API
// key, so eight exchanges), then replayed through the client. A round
// decodes every reply, merges and orders the nodes, and frees the previous
// snapshot, as the dashboard does every refresh. Rounds alternate between two
// captured refreshes whose node lists are the same bytes and whose latest
// statuses differ, as between two refreshes of a real server.
//
// The same with the nodes kept from one refresh to the next, as the
// dashboard does. Next to it: decoding alone (every reply decoded into its
// records; the latest statuses alone), and simdjson's own parse and walk of
// all replies of a refresh and of the one reply that changes.
//
//   build/bench/bench/refresh_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../tests/sim_process.hpp"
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
using Round = std::vector<Exchange>;

// The path and body: the replaying client has another host.
std::string keyOf(const HTTPRequest& r) {
  const auto path = r.url.find('/', r.url.find("://") + 3);
  return r.url.substr(path == std::string::npos ? r.url.size() : path) + '\n' + r.body;
}

// Two refreshes' exchanges, in the order the client made them.
const std::vector<Round>& captured() {
  static const std::vector<Round> rounds = [] {
    tarn::testing::SimProcess sim({"--nodes", std::to_string(kNodes), "--api-key", kKey});
    const auto transport = tarn::komari::networkExchange(30 * tarn::base::kSecond);
    Round current;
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
      if (!client->Snapshot(ctx)) throw std::runtime_error("snapshot against komari-sim failed");
      if (out.size() == 1 && current.size() == out[0].size() &&
          std::equal(current.begin(), current.end(), out[0].begin(),
                     [](const Exchange& a, const Exchange& b) { return a.reply.body == b.reply.body; })) {
        continue;
      }
      out.push_back(current);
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

std::int64_t bytesOf(const Round& round) {
  std::int64_t n = 0;
  for (const auto& e : round) n += static_cast<std::int64_t>(e.reply.body.size());
  return n;
}

// Replays the captured refreshes in turn; `cache` is what the dashboard's
// fetches keep from one refresh to the next, or null for nothing kept (as
// `tarn --once`).
void replayRefreshes(benchmark::State& state, tarn::komari::NodeCache* cache) {
  const auto& rounds = captured();
  std::vector<std::map<std::string, const HTTPReply*>> byRequest(rounds.size());
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    for (const auto& e : rounds[i]) byRequest[i][keyOf(e.request)] = &e.reply;
  }
  std::size_t round = 0;
  auto client = tarn::komari::NewClientWithExchange(
      "http://127.0.0.1:1", kKey,
      [&](const tarn::base::Context&, const HTTPRequest& req) -> tarn::base::Result<HTTPReply> {
        const auto& replies = byRequest[round % byRequest.size()];
        const auto it = replies.find(keyOf(req));
        if (it == replies.end()) return tarn::base::fail("no captured reply for " + req.body);
        return HTTPReply{it->second->status, freshBody(it->second->body)};
      });
  const auto ctx = tarn::base::Context::background();
  tarn::komari::Snapshot shown;
  for (auto _ : state) {
    auto snap = cache != nullptr ? client->Snapshot(ctx, *cache) : client->Snapshot(ctx);
    if (!snap) {
      state.SkipWithError(snap.error().message.c_str());
      return;
    }
    shown = std::move(*snap);  // the previous snapshot is freed here
    ++round;
  }
  state.counters["nodes"] = static_cast<double>(shown.Total);
  state.counters["exchanges"] = static_cast<double>(rounds[0].size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytesOf(rounds[0]));
}

// Every refresh decoded whole.
void BM_Refresh(benchmark::State& state) { replayRefreshes(state, nullptr); }
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// As the dashboard refreshes: the nodes of the last refresh are kept, and
// taken over while the node lists repeat.
void BM_RefreshKeepingNodes(benchmark::State& state) {
  tarn::komari::NodeCache cache;
  replayRefreshes(state, &cache);
}
BENCHMARK(BM_RefreshKeepingNodes)->Unit(benchmark::kMillisecond);

// Every reply of one refresh decoded into its records, nothing reused.
void BM_DecodeReplies(benchmark::State& state) {
  const Round& round = captured()[0];
  for (auto _ : state) {
    for (const auto& e : round) {
      state.PauseTiming();
      std::string body = freshBody(e.reply.body);
      state.ResumeTiming();
      std::string method = "public";
      if (e.request.post) {
        // {"jsonrpc":"2.0","method":"...",...}
        const auto at = e.request.body.find("\"method\":\"") + 10;
        method = e.request.body.substr(at, e.request.body.find('"', at) - at);
      }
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
      } else if (method == "rpc.methods") {
        std::vector<std::string> out;
        st = tarn::komari::decodeRPCReply(method, body, &out);
      } else {
        tarn::komari::PublicEnvelope out;
        st = tarn::komari::decodePublicEnvelope(body, out);
      }
      if (!st) state.SkipWithError(st.error().message.c_str());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytesOf(round));
}
BENCHMARK(BM_DecodeReplies)->Unit(benchmark::kMillisecond);

// The one reply that changes between refreshes, decoded into its records
// (and freed, as in BM_DecodeReplies).
void BM_DecodeLatestStatus(benchmark::State& state) {
  const HTTPReply* reply = nullptr;
  for (const auto& e : captured()[0]) {
    const bool status = e.request.body.find("\"common:getNodesLatestStatus\"") != std::string::npos;
    if (status) reply = &e.reply;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::string body = freshBody(reply->body);
    tarn::komari::StatusMap out;
    state.ResumeTiming();
    auto st = tarn::komari::decodeRPCReply("common:getNodesLatestStatus", body, &out);
    if (!st) state.SkipWithError(st.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(reply->body.size()));
}
BENCHMARK(BM_DecodeLatestStatus)->Unit(benchmark::kMillisecond);

void simdjsonWalk(benchmark::State& state, const std::vector<const HTTPReply*>& replies) {
  std::vector<simdjson::padded_string> texts;
  std::int64_t bytes = 0;
  for (const auto* r : replies) {
    texts.emplace_back(r->body);
    bytes += static_cast<std::int64_t>(r->body.size());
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
  std::vector<const HTTPReply*> all;
  for (const auto& e : captured()[0]) all.push_back(&e.reply);
  simdjsonWalk(state, all);
}
BENCHMARK(BM_SimdjsonWalkReplies)->Unit(benchmark::kMillisecond);

void BM_SimdjsonWalkLatestStatus(benchmark::State& state) {
  std::vector<const HTTPReply*> changing;
  for (const auto& e : captured()[0]) {
    if (e.request.body.find("\"common:getNodesLatestStatus\"") != std::string::npos) {
      changing.push_back(&e.reply);
    }
  }
  simdjsonWalk(state, changing);
}
BENCHMARK(BM_SimdjsonWalkLatestStatus)->Unit(benchmark::kMillisecond);

}  // namespace
