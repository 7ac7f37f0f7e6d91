#pragma once
// The dashboard's event loop and what it can be given in place of the real
// console, client, clock and timings (tests use short intervals and fakes).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/client.hpp"
#include "komari/records.hpp"
#include "komari/snapshot.hpp"
#include "tui/state/app.hpp"
#include "tui/console/console.hpp"

namespace tarn::tui {

// Fetches a snapshot; the refresh-now key asks for everything, the refresh
// timer for what is due (see komari/node_cache.hpp).
using SnapshotFetcher =
    std::function<base::Result<komari::Snapshot>(const base::Context&, komari::Reload)>;
// Fetches a node's detail records: the recent statuses, and for a look-back
// of `hours` > 0 the load and ping records, up to `maxCount` each.
using HistoryFetcher = std::function<komari::NodeHistory(
    const base::Context&, const std::string& uuid, std::int64_t hours, std::int64_t maxCount)>;

// Everything Run uses besides the App. Empty members take the real thing:
// the process console, the App's client, the system clock, the standard
// deadlines and the App's refresh interval.
struct LoopOptions {
  std::shared_ptr<console::Console> console;
  SnapshotFetcher snapshot;
  HistoryFetcher history;
  // Draws one frame; `render` of frame.hpp when empty.
  std::function<void(state::App&, console::Console&)> render;
  // Wall clock for NodeDetail::FetchedAt and the freshness of cache entries.
  std::function<base::Time()> now;
  base::Clock::duration snapshotTimeout = std::chrono::seconds(15);
  base::Clock::duration detailTimeout = std::chrono::seconds(20);
  base::Clock::duration detailFreshness = std::chrono::seconds(45);
  base::Clock::duration marqueePeriod = std::chrono::milliseconds(300);
  // How long the bytes of an unfinished key wait for the rest (a lone ESC
  // becomes Esc after it), as terminal libraries do.
  base::Clock::duration escapeDelay = std::chrono::milliseconds(50);
  // The refresh timer's period; app.refreshInterval when zero.
  base::Clock::duration refreshPeriod{0};
};

// Runs the dashboard until a quit key or the end of `ctx`. Returns
// "enter raw mode: ..." when the console cannot be set up; the context's error
// when it ended; nothing on a normal quit.
base::Status Run(state::App& app, const base::Context& ctx);

// Run with the given replacements.
base::Status Run(state::App& app, const base::Context& ctx, LoopOptions options);

// Largest number of history samples asked for a look-back of `hours`:
// 480 up to 4 hours, 720 up to a day, 1000 up to a week, 1200 beyond.
std::int64_t maxCountForHours(int hours);

// Posts a refresh request without waiting; dropped when two are pending.
void requestRefresh(state::App& app);
// Posts a render request without waiting; dropped when one is pending.
void requestRender(state::App& app);

}  // namespace tarn::tui
