#include "tui/loop.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <new>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "komari/decode.hpp"
#include "tui/frame.hpp"
#include "tui/keys.hpp"
#include "tui/state/view.hpp"
#include "tui/console/memory.hpp"
#include "tui/ticker.hpp"
#include "tui/worker.hpp"

namespace tarn::tui {

using namespace tui::console;
using namespace tui::state;

std::int64_t maxCountForHours(int hours) {
  if (hours <= 4) return 480;
  if (hours <= 24) return 720;
  if (hours <= 168) return 1000;
  return 1200;
}

void requestRefresh(App& app) { app.refreshCh->tryPush(Empty{}); }

void requestRender(App& app) { app.renderCh->tryPush(Empty{}); }

namespace {

// Fills the empty members of the options with the real implementations.
LoopOptions withDefaults(const App& app, LoopOptions o) {
  if (!o.console) o.console = systemConsole();
  const komari::Client* client = app.client;  // outlives Run, which joins the fetches
  auto noClient = [] { return base::Error("no Komari client"); };
  if (!o.snapshot) {
    // The nodes of the last refresh stay with the fetches (the App only ever
    // sees finished snapshots, which share them read-only), so that a
    // refresh whose node lists repeat takes them over.
    auto kept = std::make_shared<komari::NodeCache>();
    o.snapshot = [client, kept, noClient](const base::Context& ctx, komari::Reload reload)
        -> base::Result<komari::Snapshot> {
      if (client == nullptr) return std::unexpected(noClient());
      return client->Snapshot(ctx, *kept, reload);
    };
  }
  if (!o.history) {
    o.history = [client, noClient](const base::Context& ctx, const std::string& uuid,
                                   std::int64_t hours, std::int64_t maxCount) {
      if (client == nullptr) return komari::NodeHistory{std::unexpected(noClient()), {}, {}};
      return client->History(ctx, uuid, hours, maxCount);
    };
  }
  if (!o.render) o.render = [](App& a, Console& c) { render(a, c); };
  if (!o.now) o.now = base::now;
  o.marqueePeriod = std::max<base::Clock::duration>(o.marqueePeriod, std::chrono::milliseconds(1));
  if (o.refreshPeriod <= base::Clock::duration::zero()) {
    const base::Duration interval =
        app.refreshInterval > 0 ? app.refreshInterval : 5 * base::kSecond;
    o.refreshPeriod = base::clockDuration(interval);
  }
  return o;
}

// Runs the clean-up steps in reverse order of registration on every way out.
class CleanupStack {
 public:
  CleanupStack() = default;
  CleanupStack(const CleanupStack&) = delete;
  CleanupStack& operator=(const CleanupStack&) = delete;
  ~CleanupStack() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)();
  }
  void push(std::function<void()> step) { steps_.push_back(std::move(step)); }

 private:
  std::vector<std::function<void()>> steps_;
};

// Runs one fetch. Running out of memory (a reply or a fleet too big for
// the memory left) is the fetch's error, shown like any other, and the
// dashboard carries on: the memory the fetch held is free again by then.
template <class Fetch>
auto guarded(Fetch&& fetch) -> decltype(fetch()) {
  try {
    return fetch();
  } catch (const std::bad_alloc&) {
    return base::fail(base::outOfMemoryError());
  }
}

// Posts `result` to `queue`; when memory runs out there, posts `failed()`
// instead, so that the loop is never left waiting for a result.
template <class Queue, class Result, class Failed>
void postResult(Queue& queue, Result result, Failed failed) {
  try {
    queue.push(std::move(result));
  } catch (const std::bad_alloc&) {
    queue.push(failed());
  }
}

constexpr std::size_t kRefreshTimer = 0;
// Below this many records (nodes and statuses) a snapshot is freed on the
// loop thread: that takes well under a millisecond, too little to delay a
// key, and spares the snapshot thread a wake-up every refresh.
constexpr std::size_t kFreeOnLoopBelowRecords = 1000;
// Below this many columns over-long lines scroll; wider consoles show them
// whole, so the marquee never moves there.
constexpr int kMarqueeBelowColumns = 100;

enum class Source {
  contextDone,
  refreshTick,
  marqueeTick,
  refreshRequest,
  fetchResult,
  detailResult,
  keyAction,
  keyWaitOver,
  renderRequest
};

class EventLoop final : public KeyEffects {
 public:
  EventLoop(App& app, LoopOptions options)
      : app_(app), o_(std::move(options)), rng_(std::random_device{}()) {}

  base::Status run(const base::Context& ctx);

  void fetchDetail(const base::Context& ctx, const std::string& uuid, bool force) override;
  // The refresh-now key: the next snapshot fetch asks for everything.
  void requestRefresh() override {
    reloadAll_ = true;
    tui::requestRefresh(app_);
  }
  void suspend() override { o_.console->suspend(); }

 private:
  void fetch(const base::Context& ctx);
  // Draws a frame and arms the marquee while the console is narrow, so that
  // a wide console is not woken three times a second for nothing.
  void render();
  // Blocks until a source is ready and returns one of the ready ones, each
  // with the same chance.
  Source next(const base::Context& ctx, Timers& timers);
  // Acts on one source; returns an error to end the loop with.
  std::optional<base::Error> act(Source source, const base::Context& ctx,
                                 const base::Context& loopCtx, Timers& timers);

  // Posts a detail job, or keeps it until a result of those posted has been
  // taken: with no more jobs out than the detail queue holds, a finished job
  // never waits for room, so the worker can always be joined.
  void postDetail(std::function<void()> job);

  App& app_;
  LoopOptions o_;
  std::minstd_rand rng_;
  std::shared_ptr<KeyStream> keys_ = std::make_shared<KeyStream>(app_.notifier);
  std::uint64_t keyWait_ = 0;  // the wait of keys_ being timed
  base::Clock::time_point keyWaitEnds_{};
  // Snapshot fetches run one at a time on a thread of their own; detail
  // fetches of different nodes or windows run side by side on up to as many
  // threads as their queue holds results. All are joined before run()
  // returns.
  bool marqueeArmed_ = false;
  base::Clock::time_point marqueeDue_{};
  Worker snapshots_{1};
  Worker details_{app_.detailCh->capacity()};
  std::deque<std::function<void()>> detailsWaiting_;
  std::size_t detailsOut_ = 0;
  // The refresh-now key was pressed since the last snapshot fetch started.
  bool reloadAll_ = false;
};

void EventLoop::render() {
  o_.render(app_, *o_.console);
  const bool narrow = o_.console->terminalSize().width < kMarqueeBelowColumns;
  if (narrow && !marqueeArmed_) marqueeDue_ = base::Clock::now() + o_.marqueePeriod;
  marqueeArmed_ = narrow;
}

void EventLoop::postDetail(std::function<void()> job) {
  if (detailsOut_ < app_.detailCh->capacity()) {
    ++detailsOut_;
    details_.post(std::move(job));
  } else {
    detailsWaiting_.push_back(std::move(job));
  }
}

Source EventLoop::next(const base::Context& ctx, Timers& timers) {
  std::array<Source, 9> ready{};
  for (;;) {
    const auto seen = app_.notifier->generation();
    // Bytes of an unfinished key wait for the rest for a short time only.
    const std::uint64_t waiting = keys_->waiting();
    if (waiting != 0 && waiting != keyWait_) {
      keyWait_ = waiting;
      keyWaitEnds_ = base::Clock::now() + o_.escapeDelay;
    }
    const bool waitOver = waiting != 0 && base::Clock::now() >= keyWaitEnds_;
    std::size_t n = 0;
    if (ctx.done()) ready[n++] = Source::contextDone;
    if (timers.pending(kRefreshTimer, base::Clock::now())) ready[n++] = Source::refreshTick;
    if (marqueeArmed_ && base::Clock::now() >= marqueeDue_) ready[n++] = Source::marqueeTick;
    if (app_.refreshCh->ready()) ready[n++] = Source::refreshRequest;
    if (app_.resultCh->ready()) ready[n++] = Source::fetchResult;
    if (app_.detailCh->ready()) ready[n++] = Source::detailResult;
    if (app_.keyCh->ready()) {
      ready[n++] = Source::keyAction;
    } else if (waitOver) {
      // Only once the keys decoded before the wait are handled.
      ready[n++] = Source::keyWaitOver;
    }
    if (app_.renderCh->ready()) ready[n++] = Source::renderRequest;
    if (n == 1) return ready[0];
    if (n > 1) return ready[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_)];
    // Anything posted after `seen` was read wakes this at once, and so does
    // a cancellation of the context (see run()); a key wait, the marquee,
    // the refresh timer and the context's deadline end at their own times.
    auto until = std::min(base::Clock::now() + std::chrono::hours(1), timers.due());
    if (waiting != 0) until = std::min(until, keyWaitEnds_);
    if (marqueeArmed_) until = std::min(until, marqueeDue_);
    if (const auto deadline = ctx.deadline()) until = std::min(until, *deadline);
    app_.notifier->waitNewer(seen, until);
  }
}

std::optional<base::Error> EventLoop::act(Source source, const base::Context& ctx,
                                          const base::Context& loopCtx, Timers& timers) {
  switch (source) {
    case Source::contextDone:
      return ctx.err().value_or(base::canceledError());
    case Source::refreshTick:
      timers.take(kRefreshTimer, base::Clock::now());
      tui::requestRefresh(app_);
      return std::nullopt;
    case Source::marqueeTick: {
      // A late wake-up (a stopped process, a busy machine) gives one step,
      // not a burst of the ones missed.
      const auto now = base::Clock::now();
      marqueeDue_ += o_.marqueePeriod;
      if (marqueeDue_ <= now) marqueeDue_ = now + o_.marqueePeriod;
      ++app_.marqueeFrame;
      render();
      return std::nullopt;
    }
    case Source::refreshRequest:
      app_.refreshCh->tryPop();
      fetch(loopCtx);
      return std::nullopt;
    case Source::fetchResult: {
      auto result = app_.resultCh->tryPop();
      if (!result) return std::nullopt;
      app_.loading = false;
      app_.fetching = false;
      app_.err = std::move(result->err);
      if (!app_.err) {
        const std::string keep = selectedUUID(app_);
        std::swap(app_.snapshot, result->snapshot);  // the result keeps the old one
        updateView(app_, keep);
        clampSelection(app_);
        if (app_.detail && shownCount(app_) > 0) fetchDetail(loopCtx, selectedUUID(app_), false);
      }
      render();
      // The old snapshot of a big fleet (tens of thousands of records) is
      // freed on the snapshot thread, not here between frames and keys; a
      // small one is freed here, sparing that thread a wake-up.
      const std::size_t records = result->snapshot.Nodes.size() + result->snapshot.Status.size();
      if (records < kFreeOnLoopBelowRecords) {
        result.reset();
        releaseFreeMemory();
        return std::nullopt;
      }
      snapshots_.post([old = std::make_shared<FetchResult>(std::move(*result))]() mutable {
        old.reset();
        releaseFreeMemory();
      });
      return std::nullopt;
    }
    case Source::detailResult: {
      auto result = app_.detailCh->tryPop();
      if (!result) return std::nullopt;
      --detailsOut_;
      if (!detailsWaiting_.empty()) {
        postDetail(std::move(detailsWaiting_.front()));
        detailsWaiting_.pop_front();
      }
      app_.nodeDetail.update(result->key, std::move(result->detail));
      result.reset();
      releaseFreeMemory();
      render();
      return std::nullopt;
    }
    case Source::keyAction: {
      auto key = app_.keyCh->tryPop();
      if (!key) return std::nullopt;
      handleKey(app_, loopCtx, *key, *this);
      render();
      return std::nullopt;
    }
    case Source::keyWaitOver: {
      const auto keys = keys_->expire(keyWait_);
      if (keys.empty()) return std::nullopt;
      for (const auto& key : keys) handleKey(app_, loopCtx, key, *this);
      render();
      return std::nullopt;
    }
    case Source::renderRequest:
      app_.renderCh->tryPop();
      render();
      return std::nullopt;
  }
  return std::nullopt;
}

void EventLoop::fetch(const base::Context& ctx) {
  if (app_.fetching) return;
  app_.loading = true;
  app_.fetching = true;
  const auto reload =
      std::exchange(reloadAll_, false) ? komari::Reload::everything : komari::Reload::asNeeded;
  render();
  // At most one snapshot job is out (app_.fetching), so its result always
  // finds room in the queue.
  snapshots_.post([ctx, reload, fetcher = o_.snapshot, results = app_.resultCh,
                   timeout = o_.snapshotTimeout] {
    const auto fetchCtx = base::Context::withTimeout(ctx, timeout);
    FetchResult out;
    if (auto snap = guarded([&] { return fetcher(fetchCtx, reload); })) {
      out.snapshot = std::move(*snap);
    } else {
      out.err = std::move(snap.error());
    }
    postResult(*results, std::move(out), [] {
      FetchResult failed;
      failed.err = base::outOfMemoryError();
      return failed;
    });
    fetchCtx.cancel();
    komari::releaseReaderBuffers();
  });
}

void EventLoop::fetchDetail(const base::Context& ctx, const std::string& uuid, bool force) {
  if (uuid.empty()) return;
  DetailKey key{uuid, app_.window};
  NodeDetail entry;
  if (auto it = app_.nodeDetail.find(key); it != app_.nodeDetail.end()) {
    if (it->second.Loading) return;
    if (!force && o_.now() - it->second.FetchedAt < base::toDuration(o_.detailFreshness)) return;
    entry = it->second;
  }
  // The older data stays visible while the new fetch runs.
  entry.UUID = uuid;
  entry.Window = key.Window;
  entry.Loading = true;
  entry.Err.reset();
  app_.nodeDetail.open(key, std::move(entry));
  render();

  postDetail([ctx, key, now = o_.now, history = o_.history, results = app_.detailCh,
              timeout = o_.detailTimeout] {
    // One deadline covers the requests together.
    const auto detailCtx = base::Context::withTimeout(ctx, timeout);
    NodeDetail d;
    d.UUID = key.UUID;
    d.Window = key.Window;
    d.FetchedAt = now();
    const int hours = detailWindows[static_cast<std::size_t>(key.Window)].hours;
    const std::int64_t maxCount = hours > 0 ? maxCountForHours(hours) : 0;
    auto got = guarded([&]() -> base::Result<komari::NodeHistory> {
      return history(detailCtx, key.UUID, hours, maxCount);
    });
    // The first failure is the entry's error; what did arrive is shown.
    const auto note = [&d](base::Error err) {
      if (!d.Err) d.Err = std::move(err);
    };
    if (!got) {
      note(std::move(got.error()));
    } else {
      if (got->recent) {
        d.Recent = std::move(*got->recent);
      } else {
        note(std::move(got->recent.error()));
      }
      if (got->load && *got->load) {
        d.Load = std::move(**got->load);
      } else if (got->load) {
        note(std::move(got->load->error()));
      }
      if (got->ping && *got->ping) {
        d.Ping = std::move(**got->ping);
      } else if (got->ping) {
        note(std::move(got->ping->error()));
      }
    }
    postResult(*results, DetailResult{key, std::move(d)}, [&key] {
      NodeDetail failed;
      failed.UUID = key.UUID;
      failed.Window = key.Window;
      failed.Err = base::outOfMemoryError();
      return DetailResult{key, std::move(failed)};
    });
    detailCtx.cancel();
    komari::releaseReaderBuffers();
  });
}

base::Status EventLoop::run(const base::Context& ctx) {
  const auto& console = o_.console;
  if (auto st = console->enterRawMode(); !st)
    return base::fail(base::wrap("enter raw mode", st.error()));

  CleanupStack cleanup;
  // What the loop started ends with it: fetches by cancellation, their
  // workers joined. The key reader may stay blocked in a read (a terminal
  // read cannot be cancelled portably) and ends at its next wake-up; it owns
  // what it uses (the queue, the key stream, the console, the context), so
  // nothing it touches is destroyed before it.
  const auto loopCtx = base::Context::withCancel(ctx);
  cleanup.push([this, loopCtx] {
    snapshots_.close();
    details_.close();
    detailsWaiting_.clear();
    loopCtx.cancel();
    snapshots_.join();
    details_.join();
  });
  cleanup.push([console] { console->restore(); });
  auto renderCh = app_.renderCh;
  auto post = [renderCh] { renderCh->tryPush(Empty{}); };
  cleanup.push(console->installSignalRestore(post));
  cleanup.push(console->installResizeHandler(post));

  std::thread(readKeys, app_.keyCh, keys_, console, loopCtx).detach();
  tui::requestRefresh(app_);

  // The refresh timer and the marquee are timed by the loop's own wait; a
  // cancellation of the context wakes it.
  Timers timers(base::Clock::now(), {o_.refreshPeriod});
  const base::CancelWake wake = ctx.onCancel([notifier = app_.notifier] { notifier->notify(); });

  render();
  for (;;) {
    if (app_.quit) return {};
    const Source source = next(ctx, timers);
    if (auto err = act(source, ctx, loopCtx, timers)) return base::fail(std::move(*err));
  }
}

}  // namespace

base::Status Run(App& app, const base::Context& ctx, LoopOptions options) {
  tuneAllocator();
  // Out of memory on the loop's own thread (drawing, keys) ends the
  // dashboard; by the time it arrives here the console is restored and
  // the fetches are joined, so the error can be printed on the normal
  // screen.
  try {
    EventLoop loop(app, withDefaults(app, std::move(options)));
    return loop.run(ctx);
  } catch (const std::bad_alloc&) {
    return base::fail(base::outOfMemoryError());
  }
}

base::Status Run(App& app, const base::Context& ctx) { return Run(app, ctx, LoopOptions{}); }

}  // namespace tarn::tui
