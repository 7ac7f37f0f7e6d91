#pragma once
// The whole state of the dashboard. Only the event-loop thread reads or writes
// an App; other threads reach it through the bounded queues below.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/client.hpp"
#include "komari/node_view.hpp"
#include "komari/records.hpp"
#include "komari/snapshot.hpp"
#include "tui/console/key_decoder.hpp"
#include "tui/draw/style.hpp"
#include "tui/state/channel.hpp"
#include "tui/state/detail_cache.hpp"
#include "tui/state/hit_map.hpp"
#include "tui/state/layer.hpp"

namespace tarn::tui::state {

enum class Mode { sheet, line };

struct DetailWindow {
  std::string_view name;
  int hours;  // look-back; 0 for realtime
};

inline constexpr std::array<DetailWindow, 5> detailWindows{{
    {"realtime", 0}, {"4h", 4}, {"1d", 24}, {"7d", 168}, {"30d", 720}}};

struct FetchResult {
  komari::Snapshot snapshot;
  std::optional<base::Error> err;
};

struct DetailResult {
  DetailKey key;
  NodeDetail detail;
};

struct Empty {};

struct App {
  const komari::Client* client = nullptr;  // shared with fetch threads, read-only
  base::Duration refreshInterval = 5 * base::kSecond;
  draw::Style style;
  Mode mode = Mode::sheet;
  int selected = 0;
  int scroll = 0;  // first visible row; its unit belongs to the body shown
  int tab = 0;
  int window = 0;
  bool detail = false;
  komari::Snapshot snapshot;
  std::optional<base::Error> err;
  bool loading = true;
  bool fetching = false;
  bool quit = false;
  int marqueeFrame = 0;
  // Clock reading taken when the frame being composed began; renderers read
  // "now" from here so that they stay pure functions of the App.
  base::Time frameTime{};
  // The marquee of the frame being composed (at marqueeFrame, on for content
  // narrower than 100 columns); renderers hand it to what fits their lines.
  draw::Marquee marquee;
  // Detail data of the servers opened last.
  DetailCache nodeDetail;

  // Finding servers. `filter` and `sort` pick and order what the list and
  // the detail layer's node work on; `shown` holds the snapshot indexes they
  // give (see view.hpp) and is used only while `viewActive` is set, so that
  // with neither in use the snapshot's own list is shown as it is.
  std::string filter;
  komari::SortKey sort = komari::SortKey::server;
  bool sortReverse = false;
  bool viewActive = false;
  std::vector<std::size_t> shown;
  bool editingFilter = false;  // the footer is the filter prompt
  std::string filterBefore;    // what Esc while editing puts back
  bool help = false;           // the key help card is shown over the body
  bool mouse = false;          // mouse reports are asked for
  bool keyOverHTTP = false;    // the API key goes out unencrypted (a chip in the header)
  // What the last frame drawn showed where, in console cells: clicks are
  // looked up here.
  HitMap hits;

  std::shared_ptr<Notifier> notifier = std::make_shared<Notifier>();
  std::shared_ptr<BoundedQueue<Empty>> renderCh = std::make_shared<BoundedQueue<Empty>>(1, notifier);
  std::shared_ptr<BoundedQueue<Empty>> refreshCh = std::make_shared<BoundedQueue<Empty>>(2, notifier);
  std::shared_ptr<BoundedQueue<FetchResult>> resultCh =
      std::make_shared<BoundedQueue<FetchResult>>(2, notifier);
  std::shared_ptr<BoundedQueue<DetailResult>> detailCh =
      std::make_shared<BoundedQueue<DetailResult>>(4, notifier);
  std::shared_ptr<BoundedQueue<console::Key>> keyCh =
      std::make_shared<BoundedQueue<console::Key>>(16, notifier);
};

// The layer the App shows.
inline Layer layerOf(const App& app) { return app.detail ? Layer::detail : Layer::list; }

}  // namespace tarn::tui::state
