#include "tui/loop.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace tarn::tui {

using namespace tui::console;
using namespace tui::state;
namespace {

using namespace std::chrono_literals;

// Polls `pred` until it holds or five seconds pass.
template <class Pred>
bool eventually(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return pred();
}

// An in-memory console: records what the loop does to it, serves typed
// input to the key reader and can be resized.
class FakeConsole : public Console {
 public:
  std::optional<std::string> enterError;

  base::Status enterRawMode() override {
    std::lock_guard lock(mu_);
    if (enterError) return base::fail(*enterError);
    events_.push_back("enter");
    return {};
  }
  void restore() override { log("restore"); }
  StopFn installSignalRestore(std::function<void()> onResume) override {
    std::lock_guard lock(mu_);
    onResume_ = std::move(onResume);
    return [this] { log("signal-stop"); };
  }
  StopFn installResizeHandler(std::function<void()> onResize) override {
    std::lock_guard lock(mu_);
    onResize_ = std::move(onResize);
    return [this] { log("resize-stop"); };
  }
  TerminalSize terminalSize() override {
    std::lock_guard lock(mu_);
    return size_;
  }
  void write(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    events_.push_back("frame " + std::string(bytes));
    frames_.emplace_back(bytes);
  }
  ReadOutcome read(std::span<char> buffer, std::size_t& got) override {
    std::unique_lock lock(mu_);
    ++readsStarted_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return closed_ || !input_.empty(); });
    if (input_.empty()) return ReadOutcome::failed;
    std::string next = std::move(input_.front());
    input_.pop_front();
    got = std::min(next.size(), buffer.size());
    std::copy_n(next.data(), got, buffer.data());
    if (got < next.size()) input_.push_front(next.substr(got));
    return ReadOutcome::data;
  }
  void suspend() override { log("suspend"); }

  void type(std::string bytes) {
    std::lock_guard lock(mu_);
    input_.push_back(std::move(bytes));
    cv_.notify_all();
  }
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  void resize(TerminalSize s) {
    std::function<void()> cb;
    {
      std::lock_guard lock(mu_);
      size_ = s;
      cb = onResize_;
    }
    if (cb) cb();
  }
  // True once the key reader has taken all typed input and waits again.
  bool inputDrained() {
    std::lock_guard lock(mu_);
    return input_.empty() && readsStarted_ > readsSeen_;
  }
  void markReads() {
    std::lock_guard lock(mu_);
    readsSeen_ = readsStarted_;
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::vector<std::string> frames() {
    std::lock_guard lock(mu_);
    return frames_;
  }
  std::string lastFrame() {
    std::lock_guard lock(mu_);
    return frames_.empty() ? std::string() : frames_.back();
  }

 private:
  void log(std::string what) {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(what));
  }

  std::mutex mu_;
  std::condition_variable cv_;
  TerminalSize size_{120, 40};
  std::deque<std::string> input_;
  bool closed_ = false;
  int readsStarted_ = 0;
  int readsSeen_ = 0;
  std::vector<std::string> events_;
  std::vector<std::string> frames_;
  std::function<void()> onResume_;
  std::function<void()> onResize_;
};

// The state a frame shows, in one line, so that tests can follow the App
// without touching it while the loop owns it.
std::string describe(const App& app) {
  std::string cache;
  for (const auto& [key, d] : app.nodeDetail) {
    cache += fmt::format(" {}/{}:{}{}{}", key.UUID, key.Window, d.Loading ? "L" : "-",
                         d.Err ? "E" : "-", d.Recent.Count);
  }
  return fmt::format("nodes={} sel={} err={} loading={} detail={} tab={} win={} mq={} quit={}{}",
                     app.snapshot.Nodes.size(), app.selected, app.err ? app.err->message : "",
                     app.loading ? 1 : 0, app.detail ? 1 : 0, app.tab, app.window, app.marqueeFrame,
                     app.quit ? 1 : 0, cache);
}

komari::Snapshot snapshotOf(int nodes) {
  komari::Snapshot s;
  for (int i = 0; i < nodes; ++i) {
    komari::Node n;
    n.UUID = "n" + std::to_string(i);
    s.Nodes.edit().push_back(n);
  }
  return s;
}

// The records of a detail fetch: `recent`, and empty load and ping records
// for a look-back.
komari::NodeHistory historyOf(std::int64_t hours, base::Result<komari::RecentStatusResp> recent,
                              komari::LoadRecordsResp load = {}, komari::PingRecordsResp ping = {}) {
  komari::NodeHistory out{std::move(recent), std::nullopt, std::nullopt};
  if (hours > 0) {
    out.load = std::move(load);
    out.ping = std::move(ping);
  }
  return out;
}

// A gate that fetch fakes can wait on until the test opens it.
class Gate {
 public:
  // Lets a waiter go even when a test ends early.
  ~Gate() { open(); }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Runs the loop on its own thread with a fake console and quick timings.
class LoopHarness {
 public:
  LoopHarness() {
    console = std::make_shared<FakeConsole>();
    options.console = console;
    options.refreshPeriod = 1h;
    options.marqueePeriod = 1h;
    options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
      return snapshotOf(0);
    };
    options.history = [](const base::Context&, const std::string&, std::int64_t hours,
                         std::int64_t) {
      return historyOf(hours, komari::RecentStatusResp{1, {}});
    };
    // The loop copies these into its fetch jobs; the clock is shared with them.
    options.now = [c = clock] { return base::Time::fromUnix(c->load()); };
    options.render = [](App& a, Console& c) { c.write(describe(a)); };
  }
  ~LoopHarness() {
    if (thread.joinable()) {
      console->type("\x03");
      thread.join();
    }
    console->close();
  }

  void start() {
    thread = std::thread([this] { status = Run(app, ctx, options); });
  }
  // Waits for a frame containing every one of `parts`.
  bool frameShows(std::initializer_list<std::string_view> parts) {
    return eventually([&] {
      const auto f = console->lastFrame();
      for (auto p : parts) {
        if (f.find(p) == std::string::npos) return false;
      }
      return true;
    });
  }
  void join() { thread.join(); }

  App app;
  base::Context ctx = base::Context::withCancel(base::Context::background());
  std::shared_ptr<FakeConsole> console;
  LoopOptions options;
  std::shared_ptr<std::atomic<std::int64_t>> clock =
      std::make_shared<std::atomic<std::int64_t>>(1000);
  std::thread thread;
  base::Status status;
};

TEST(Loop, RawModeFailureDrawsNothing) {
  LoopHarness h;
  h.console->enterError = "standard input is not a terminal";
  auto fetches = std::make_shared<std::atomic<int>>(0);
  h.options.snapshot = [fetches](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    ++*fetches;
    return snapshotOf(1);
  };
  h.start();
  h.join();
  ASSERT_FALSE(h.status);
  EXPECT_EQ(h.status.error().message, "enter raw mode: standard input is not a terminal");
  EXPECT_TRUE(h.console->events().empty());
  EXPECT_EQ(fetches->load(), 0);
}

TEST(Loop, QuitDrawsLastFrameThenCleansUpInReverse) {
  LoopHarness h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(2);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=2", "loading=0"}));
  h.console->type("q");
  h.join();
  ASSERT_TRUE(h.status);
  const auto events = h.console->events();
  ASSERT_GE(events.size(), 5U);
  EXPECT_EQ(events.front(), "enter");
  // The first frame is drawn before any data has arrived.
  EXPECT_EQ(events[1].substr(0, 17), "frame nodes=0 sel");
  const std::vector<std::string> tail(events.end() - 4, events.end());
  EXPECT_EQ(tail[0].find("quit=1") != std::string::npos, true) << tail[0];
  EXPECT_EQ((std::vector<std::string>(tail.begin() + 1, tail.end())),
            (std::vector<std::string>{"resize-stop", "signal-stop", "restore"}));
}

TEST(Loop, OneSnapshotFetchAtATime) {
  struct Counters {
    std::atomic<int> calls{0}, running{0}, maxRunning{0};
    Gate gate;
  };
  auto c = std::make_shared<Counters>();
  LoopHarness h;
  h.options.refreshPeriod = 2ms;
  h.options.snapshot = [c](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    const int now = ++c->running;
    c->maxRunning = std::max(c->maxRunning.load(), now);
    if (++c->calls == 1) c->gate.wait();
    --c->running;
    return snapshotOf(1);
  };
  h.start();
  ASSERT_TRUE(eventually([&] { return c->calls.load() == 1; }));
  // Refresh keys while the first fetch hangs: once they are handled (each
  // redraws) and the requests they posted are taken, still one fetch ran.
  const auto framesBefore = h.console->frames().size();
  h.console->type("rrr");
  ASSERT_TRUE(eventually([&] {
    return h.console->frames().size() >= framesBefore + 3 && !h.app.refreshCh->ready();
  }));
  EXPECT_EQ(c->calls.load(), 1);
  c->gate.open();
  ASSERT_TRUE(eventually([&] { return c->calls.load() >= 4; }));
  EXPECT_EQ(c->maxRunning.load(), 1);
}

// The dashboard's own fetches through a client: refreshes follow each other
// quickly while keys re-sort and filter the shown list on the loop thread,
// and a renamed node shows its new name once the server has it.
// Through the client, timed refreshes ask for the statuses alone and show
// them with the node list kept; the refresh-now key fetches the lists again.
TEST(Loop, RefreshesThroughTheClientShowTheLatestNodeList) {
  struct Server {
    std::mutex mu;
    std::string alphaName = "alpha";
    int nodeLists = 0;
    int statuses = 0;
  };
  auto server = std::make_shared<Server>();
  // A server without batches: every call is an exchange of its own.
  auto client = komari::NewClientWithExchange(
      "http://127.0.0.1:1", "",
      [server](const base::Context&,
               const komari::HTTPRequest& req) -> base::Result<komari::HTTPReply> {
        std::lock_guard lock(server->mu);
        const auto result = [](std::string_view r) {
          return komari::HTTPReply{200,
                                   fmt::format(R"({{"jsonrpc":"2.0","id":1,"result":{}}})", r)};
        };
        if (req.body.starts_with("[")) return komari::HTTPReply{404, ""};
        if (req.body.find("\"common:getNodes\"") != std::string::npos) {
          ++server->nodeLists;
          return result(
              fmt::format(R"({{"a":{{"uuid":"a","name":"{}"}},"b":{{"uuid":"b","name":"bravo"}}}})",
                          server->alphaName));
        }
        if (req.body.find("\"common:getNodesLatestStatus\"") != std::string::npos) {
          ++server->statuses;
          return result(R"({"a":{"client":"a","online":true},"b":{"client":"b","online":true}})");
        }
        return komari::HTTPReply{404, ""};
      });
  ASSERT_TRUE(client);
  LoopHarness h;
  h.app.client = &*client;
  h.options.snapshot = nullptr;  // the loop's own, through app.client
  h.options.refreshPeriod = 1ms;
  h.options.render = [](App& a, Console& c) {
    std::string names;
    for (const auto& n : a.snapshot.Nodes) names += " " + n.Name;
    c.write(describe(a) + " names=" + names);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"names= alpha bravo"}));
  const auto statuses = [&] {
    std::lock_guard lock(server->mu);
    return server->statuses;
  };
  ASSERT_TRUE(eventually([&] { return statuses() >= 20; }));
  {
    std::lock_guard lock(server->mu);
    EXPECT_EQ(server->nodeLists, 1);
    server->alphaName = "zulu";
  }
  h.console->type("r");
  EXPECT_TRUE(h.frameShows({"names= bravo zulu"}));
  std::lock_guard lock(server->mu);
  EXPECT_EQ(server->nodeLists, 2);
}

// The timer asks the fetch for what is due, the refresh-now key for
// everything; pressed while a fetch runs, it holds for the next one.
TEST(Loop, RefreshNowAsksForEverything) {
  struct Fetches {
    std::mutex mu;
    std::vector<komari::Reload> asked;
    Gate hold;
  };
  auto fetches = std::make_shared<Fetches>();
  LoopHarness h;
  h.options.refreshPeriod = 1ms;
  h.options.snapshot = [fetches](const base::Context&,
                                 komari::Reload reload) -> base::Result<komari::Snapshot> {
    std::size_t n = 0;
    {
      std::lock_guard lock(fetches->mu);
      fetches->asked.push_back(reload);
      n = fetches->asked.size();
    }
    if (n == 2) fetches->hold.wait();
    return snapshotOf(1);
  };
  const auto asked = [&] {
    std::lock_guard lock(fetches->mu);
    return fetches->asked;
  };
  using komari::Reload;
  h.start();
  ASSERT_TRUE(eventually([&] { return asked().size() == 2; }));
  // Frames come only from keys while the second fetch is held.
  const std::size_t frames = h.console->frames().size();
  h.console->type("r");
  ASSERT_TRUE(eventually([&] { return h.console->frames().size() > frames; }));
  fetches->hold.open();
  ASSERT_TRUE(eventually([&] { return asked().size() >= 4; }));
  const auto got = asked();
  EXPECT_EQ(std::vector<Reload>(got.begin(), got.begin() + 4),
            (std::vector<Reload>{Reload::asNeeded, Reload::asNeeded, Reload::everything,
                                 Reload::asNeeded}));
}

TEST(Loop, FailedFetchKeepsSnapshotAndSetsErr) {
  LoopHarness h;
  auto calls = std::make_shared<std::atomic<int>>(0);
  h.options.snapshot = [calls](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    switch ((*calls)++) {
      case 0:
        return snapshotOf(3);
      case 1:
        return base::fail("rpc: connection refused");
      default:
        return snapshotOf(1);
    }
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=3", "loading=0"}));
  h.console->type("jj");
  ASSERT_TRUE(h.frameShows({"sel=2"}));
  h.console->type("r");
  ASSERT_TRUE(h.frameShows({"nodes=3 sel=2 err=rpc: connection refused loading=0"}));
  // The next good snapshot clears the error and clamps the selection.
  h.console->type("r");
  ASSERT_TRUE(h.frameShows({"nodes=1 sel=0 err= loading=0"}));
}

TEST(Loop, SnapshotDeadlineEndsFetchWithError) {
  LoopHarness h;
  h.options.snapshotTimeout = 30ms;
  h.options.snapshot = [](const base::Context& ctx, komari::Reload) -> base::Result<komari::Snapshot> {
    ctx.waitUntil(base::Clock::now() + 10s);  // a server that takes far too long
    return base::fail(ctx.err().value_or(base::Error("no deadline")));
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"err=context deadline exceeded loading=0"}));
}

// Counts detail requests by (uuid, window) and remembers their arguments.
struct DetailLog {
  std::mutex mu;
  std::map<std::string, int> recent;
  std::vector<std::string> history;  // "records uuid hours max" of each look-back
  void addRecent(const std::string& uuid) {
    std::lock_guard lock(mu);
    ++recent[uuid];
  }
  void add(std::string line) {
    std::lock_guard lock(mu);
    history.push_back(std::move(line));
  }
  int recentCount(const std::string& uuid) {
    std::lock_guard lock(mu);
    return recent[uuid];
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mu);
    return history;
  }
};

void logDetails(LoopHarness& h, const std::shared_ptr<DetailLog>& logPtr) {
  h.options.history = [logPtr](const base::Context&, const std::string& uuid, std::int64_t hours,
                               std::int64_t max) {
    logPtr->addRecent(uuid);
    if (hours > 0) logPtr->add(fmt::format("records {} {} {}", uuid, hours, max));
    return historyOf(hours, komari::RecentStatusResp{1, {}});
  };
}

TEST(Loop, DetailFreshnessAndForce) {
  LoopHarness h;
  auto log = std::make_shared<DetailLog>();
  logDetails(h, log);
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(2);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=2", "loading=0"}));
  h.console->type("o");
  ASSERT_TRUE(h.frameShows({"detail=1", "n0/0:--1"}));
  // The realtime window asks for recent statuses only.
  EXPECT_TRUE(log->calls().empty());
  h.console->type("]");
  ASSERT_TRUE(h.frameShows({"win=1", "n0/1:--1"}));
  EXPECT_EQ(log->calls(), (std::vector<std::string>{"records n0 4 480"}));
  // Back to realtime within the freshness window: nothing new is asked for.
  h.console->type("[");
  ASSERT_TRUE(h.frameShows({"win=0 "}));
  EXPECT_NE(h.console->lastFrame().find("n0/0:--1 "), std::string::npos) << h.console->lastFrame();
  // "r" forces a new fetch at once.
  h.console->type("r");
  ASSERT_TRUE(eventually([&] { return log->recentCount("n0") == 3; }));
  // A tab change 46 s later finds the entry stale and fetches it again.
  ASSERT_TRUE(h.frameShows({"n0/0:--1 "}));
  *h.clock += 46;
  h.console->type("2");
  ASSERT_TRUE(eventually([&] { return log->recentCount("n0") == 4; }));
  // Within 45 s another tab change does not.
  *h.clock += 44;
  h.console->type("3");
  ASSERT_TRUE(h.frameShows({"tab=2"}));
  h.console->type("1");
  ASSERT_TRUE(h.frameShows({"tab=0"}));
  EXPECT_EQ(log->recentCount("n0"), 4);
}

TEST(Loop, DetailWindowsAskForTheirMaximumCounts) {
  LoopHarness h;
  auto log = std::make_shared<DetailLog>();
  logDetails(h, log);
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(1);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=1", "loading=0"}));
  h.console->type("o");
  for (const char* shown : {"n0/1:--1", "n0/2:--1", "n0/3:--1", "n0/4:--1"}) {
    h.console->type("]");
    ASSERT_TRUE(h.frameShows({shown}));
  }
  EXPECT_EQ(log->calls(), (std::vector<std::string>{"records n0 4 480", "records n0 24 720",
                                                     "records n0 168 1000", "records n0 720 1200"}));
}

TEST(Loop, LateDetailResultLandsUnderItsOwnKey) {
  auto slow = std::make_shared<Gate>();
  LoopHarness h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(2);
  };
  h.options.history = [slow](const base::Context&, const std::string& uuid, std::int64_t hours,
                             std::int64_t) {
    if (uuid == "n0") {
      slow->wait();
      return historyOf(hours, base::fail("n0 unreachable"));
    }
    return historyOf(hours, komari::RecentStatusResp{7, {}});
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=2", "loading=0"}));
  h.console->type("o");
  ASSERT_TRUE(h.frameShows({"n0/0:L-0"}));
  h.console->type("qjo");  // on to the next node while n0's fetch still runs
  ASSERT_TRUE(h.frameShows({"sel=1", "detail=1", "n1/0:--7"}));
  slow->open();
  ASSERT_TRUE(h.frameShows({"sel=1", "n0/0:-E0", "n1/0:--7"}));
}

TEST(Loop, DetailCacheKeepsTheServersOpenedLast) {
  LoopHarness h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(17);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=17", "loading=0"}));
  for (int i = 0; i < 17; ++i) {
    h.console->type("o");
    ASSERT_TRUE(h.frameShows({fmt::format("sel={} ", i), fmt::format(" n{}/0:--1", i)}));
    h.console->type("qj");
  }
  h.console->type("q");
  h.join();
  EXPECT_EQ(h.app.nodeDetail.find(DetailKey{"n0", 0}), h.app.nodeDetail.end());
  EXPECT_EQ(h.app.nodeDetail.size(), 16u);
  EXPECT_EQ(h.app.nodeDetail.at(DetailKey{"n1", 0}).Recent.Count, 1);
  EXPECT_EQ(h.app.nodeDetail.at(DetailKey{"n16", 0}).Recent.Count, 1);
}

TEST(Loop, RecentFailureKeepsLoadAndPing) {
  LoopHarness h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(1);
  };
  h.options.history = [](const base::Context&, const std::string&, std::int64_t hours,
                         std::int64_t) {
    komari::LoadRecordsResp l;
    l.Count = 5;
    komari::PingRecordsResp p;
    p.Count = 9;
    return historyOf(hours, base::fail("recent: timeout"), l, p);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=1", "loading=0"}));
  h.console->type("o]");
  ASSERT_TRUE(h.frameShows({"n0/1:-E0"}));
  h.console->type("q");  // back to the list
  h.console->type("q");  // and out
  h.join();
  const auto& d = h.app.nodeDetail.at(DetailKey{"n0", 1});
  ASSERT_TRUE(d.Err);
  EXPECT_EQ(d.Err->message, "recent: timeout");
  EXPECT_EQ(d.Load.Count, 5);
  EXPECT_EQ(d.Ping.Count, 9);
  EXPECT_EQ(d.FetchedAt, base::Time::fromUnix(1000));
}

// Running out of memory in a fetch job once ended the program through
// std::terminate, the terminal left raw; it is the fetch's error now.
TEST(Loop, OutOfMemoryInAFetchIsItsErrorAndTheDashboardGoesOn) {
  LoopHarness h;
  auto calls = std::make_shared<std::atomic<int>>(0);
  h.options.snapshot = [calls](const base::Context&,
                                komari::Reload) -> base::Result<komari::Snapshot> {
    if ((*calls)++ == 1) throw std::bad_alloc();
    return snapshotOf(1);
  };
  h.options.history = [](const base::Context&, const std::string&, std::int64_t,
                         std::int64_t) -> komari::NodeHistory { throw std::bad_alloc(); };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=1", "loading=0"}));
  h.console->type("r");
  ASSERT_TRUE(h.frameShows({"nodes=1 sel=0 err=out of memory loading=0"}));
  h.console->type("o]");
  ASSERT_TRUE(h.frameShows({"n0/1:-E0"}));
  h.console->type("q");  // back to the list
  h.console->type("r");  // the next refresh that fits clears the error
  ASSERT_TRUE(h.frameShows({"nodes=1 sel=0 err= loading=0"}));
  h.console->type("q");
  h.join();
  ASSERT_TRUE(h.status);
  const auto& d = h.app.nodeDetail.at(DetailKey{"n0", 1});
  ASSERT_TRUE(d.Err);
  EXPECT_EQ(d.Err->message, "out of memory");
}

// On the loop's own thread it ends the dashboard, as an error the entry
// point prints once the console is back to normal.
TEST(Loop, OutOfMemoryOnTheLoopEndsItWithTheConsoleRestored) {
  LoopHarness h;
  h.options.render = [](App& a, Console& c) {
    if (!a.loading) throw std::bad_alloc();
    c.write(describe(a));
  };
  h.start();
  h.join();
  ASSERT_FALSE(h.status);
  EXPECT_EQ(h.status.error().message, "out of memory");
  const auto events = h.console->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "restore");
}

TEST(Loop, MarqueeAdvancesOnlyBelowHundredColumns) {
  auto fetches = std::make_shared<std::atomic<int>>(0);
  LoopHarness h;
  h.options.marqueePeriod = 2ms;
  // Refreshes every 10 ms: four fetches mean many marquee periods have passed.
  h.options.refreshPeriod = 10ms;
  h.options.snapshot = [fetches](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    ++*fetches;
    return snapshotOf(0);
  };
  h.console->resize({100, 30});
  h.start();
  ASSERT_TRUE(eventually([&] { return fetches->load() >= 4; }));
  for (const std::string& frame : h.console->frames()) {
    EXPECT_NE(frame.find("mq=0 "), std::string::npos) << frame;
  }
  h.console->resize({99, 30});
  // Each tick redraws: the frames count the marquee up one by one.
  ASSERT_TRUE(eventually([&] {
    const auto frames = h.console->frames();
    return std::find_if(frames.begin(), frames.end(), [](const std::string& f) {
             return f.find("mq=3 ") != std::string::npos;
           }) != frames.end();
  }));
  const auto frames = h.console->frames();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GE(std::count_if(frames.begin(), frames.end(),
                            [&](const std::string& f) {
                              return f.find(fmt::format("mq={} ", i)) != std::string::npos;
                            }),
              1);  // the resize itself redraws once more
  }
}

TEST(Loop, ResizeRedraws) {
  LoopHarness h;
  h.start();
  ASSERT_TRUE(h.frameShows({"loading=0"}));
  const auto before = h.console->frames().size();
  h.console->resize({80, 24});
  ASSERT_TRUE(eventually([&] { return h.console->frames().size() > before; }));
}

TEST(Loop, SuspendKeyAsksTheConsoleAndRedraws) {
  LoopHarness h;
  h.start();
  ASSERT_TRUE(h.frameShows({"loading=0"}));
  h.console->type("\x1a");
  ASSERT_TRUE(eventually([&] {
    const auto ev = h.console->events();
    return ev.size() >= 2 && ev[ev.size() - 2] == "suspend" && ev.back().starts_with("frame");
  }));
}

TEST(Loop, KeysBeyondSixteenWaitingAreDropped) {
  Gate release;
  // Declared before the loop so that they outlive the frames it draws.
  std::atomic<bool> block{false};
  std::atomic<bool> blocked{false};
  LoopHarness h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(40);
  };
  h.options.render = [&](App& a, Console& c) {
    if (block.exchange(false)) {
      blocked = true;
      release.wait();
    }
    c.write(describe(a));
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=40", "loading=0"}));
  block = true;
  h.console->markReads();
  h.console->type("a");  // the loop takes it and then hangs in its render
  ASSERT_TRUE(eventually([&] { return blocked.load() && h.console->inputDrained(); }));
  h.console->markReads();
  h.console->type(std::string(20, 'j'));
  ASSERT_TRUE(eventually([&] { return h.console->inputDrained(); }));
  release.open();
  ASSERT_TRUE(h.frameShows({"sel=16 "}));
  // A key typed now comes after any of the twenty still on their way.
  h.console->type("o");
  ASSERT_TRUE(h.frameShows({"detail=1"}));
  EXPECT_NE(h.console->lastFrame().find("sel=16 "), std::string::npos);
}

TEST(Loop, LoneEscGoesBackOnceNothingFollows) {
  LoopHarness h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(2);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=2", "loading=0"}));
  h.console->type("o");
  ASSERT_TRUE(h.frameShows({"detail=1"}));
  h.console->type("\x1b");
  ASSERT_TRUE(h.frameShows({"detail=0"}));
}

TEST(Loop, SequenceSplitBetweenReadsIsOneKey) {
  LoopHarness h;
  // The wait for the rest of a sequence never runs out here, so only the
  // joining of the two reads can decide what the bytes are.
  h.options.escapeDelay = 1h;
  h.options.snapshot = [](const base::Context&, komari::Reload) -> base::Result<komari::Snapshot> {
    return snapshotOf(3);
  };
  h.start();
  ASSERT_TRUE(h.frameShows({"nodes=3", "loading=0"}));
  h.console->type("j\x1b[");
  h.console->type("Bo");
  ASSERT_TRUE(h.frameShows({"sel=2", "detail=1"}));
  // In the detail layer a split Up scrolls rather than leaving it.
  h.console->type("\x1b");
  h.console->type("[A");
  h.console->type("2");
  ASSERT_TRUE(h.frameShows({"detail=1", "tab=1"}));
}

TEST(Loop, QuitLetsACancelledFetchFinishFirst) {
  LoopHarness h;
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  h.options.snapshot = [started,
                        ended](const base::Context& ctx, komari::Reload) -> base::Result<komari::Snapshot> {
    *started = true;
    ctx.waitUntil(base::Clock::now() + 10s);  // a slow server; quitting cancels the wait
    *ended = true;
    return base::fail("cancelled");
  };
  h.start();
  ASSERT_TRUE(eventually([&] { return started->load(); }));
  h.console->type("q");
  h.join();
  // The caller may release the client as soon as Run returns.
  EXPECT_TRUE(ended->load());
}

TEST(Loop, EndsWithTheContext) {
  LoopHarness h;
  h.start();
  ASSERT_TRUE(h.frameShows({"loading=0"}));
  h.ctx.cancel();
  h.join();
  ASSERT_FALSE(h.status);
  EXPECT_EQ(h.status.error().message, "context canceled");
  EXPECT_EQ(h.console->events().back(), "restore");
}

TEST(Loop, EndsAtTheContextsDeadlineWithNothingElseDue) {
  // The refresh and the marquee are an hour away: only the deadline itself
  // can end the loop's wait.
  LoopHarness h;
  h.ctx = base::Context::withTimeout(base::Context::background(), 200ms);
  // Should the deadline go unnoticed, a cancellation ends the loop instead
  // of the test hanging, and the message below tells.
  const auto finished = base::Context::withCancel(base::Context::background());
  std::thread watchdog([&] {
    if (!finished.waitUntil(base::Clock::now() + 30s)) h.ctx.cancel();
  });
  h.start();
  h.join();
  finished.cancel();
  watchdog.join();
  ASSERT_FALSE(h.status);
  EXPECT_EQ(h.status.error().message, "context deadline exceeded");
  EXPECT_EQ(h.console->events().back(), "restore");
}

TEST(MaxCount, ByLookBack) {
  EXPECT_EQ(maxCountForHours(1), 480);
  EXPECT_EQ(maxCountForHours(4), 480);
  EXPECT_EQ(maxCountForHours(5), 720);
  EXPECT_EQ(maxCountForHours(24), 720);
  EXPECT_EQ(maxCountForHours(168), 1000);
  EXPECT_EQ(maxCountForHours(169), 1200);
  EXPECT_EQ(maxCountForHours(720), 1200);
}

}  // namespace
}  // namespace tarn::tui
