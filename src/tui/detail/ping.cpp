// The ping tab: live per-task ping summaries and, outside the realtime
// window, the ping records of the window.

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "tui/detail/ping.hpp"
#include "tui/detail/history.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/record_format.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;
namespace {

// Names stand in a ten-column field: cut to ten display columns, then padded
// to ten code points as the line formats do.
std::string nameField(std::string_view shown) {
  return padRight(cleanLine(shown, 10), 10);
}

// A task with an empty name shows as a dash, padded like any other name, so the figures after it
// stay in their columns.
std::string taskName(const Style& style, const komari::PingTask& task) {
  return nameField(valueOr(style.text(task.Name), "-"));
}

}  // namespace

std::vector<std::string> realtimePingLines(const Style& style, int limit,
                                           const komari::Status& status) {
  std::vector<std::string> out;
  // Without pings, or with a limit below one, the result is empty; pingSections tells that case
  // apart and puts its placeholder text there.
  if (status.Ping.empty() || limit < 1) return out;
  // The map is ordered by its keys, byte by byte.
  for (const auto& [key, ping] : status.Ping) {
    if (static_cast<int>(out.size()) >= limit) break;
    // A blank name falls back to the map key, so two unnamed tasks can still be told apart.
    const std::string name = nameField(valueOr(style.text(ping.Name), style.text(key)));
    // Figures are rounded and right-aligned in four columns: 33.4 prints as "  33". A figure of
    // five or more characters widens its field and shifts the rest of the line.
    out.push_back(fmt::format(" {} now {:4.0f} avg {:4.0f} loss {:.1f}%", name, ping.Latest,
                              ping.Avg, ping.Loss));
  }
  return out;
}

std::vector<double> realtimePingStatusValues(
    const std::vector<komari::Status>& samples,
    const std::function<double(const komari::Ping&)>& extract) {
  std::vector<double> out;
  for (const komari::Status& x : samples) {
    // Skipping a sample without pings avoids a division by zero. The result can therefore be
    // shorter than the input, and its positions need not match those of the samples.
    if (x.Ping.empty()) continue;
    double sum = 0;
    for (const auto& entry : x.Ping) sum += extract(entry.second);
    // Each task weighs the same: latencies 10 and 30 in one sample give 20.
    out.push_back(sum / static_cast<double>(x.Ping.size()));
  }
  return out;
}

std::vector<double> pingRecordValues(const std::vector<komari::PingRecord>& records) {
  std::vector<double> out;
  out.reserve(records.size());
  for (const komari::PingRecord& r : records) out.push_back(r.Value);
  return out;
}

DetailSection sparkSection(const Style& style, std::string_view title,
                           const std::vector<double>& values) {
  // The count covers the whole series even when the sparkline shows less of it. Chart stays unset,
  // because a card with a chart would ignore these lines.
  return DetailSection{std::string(title),
                       {" " + sparklineLimit(values, style.ASCII, 36),
                        fmt::format(" Samples {}", values.size())},
                       {}};
}

// Sections are appended in display order. Window and Realtime Ping come first in both modes; then
// the realtime window adds its sparks and returns, while the other windows go on to the fetch
// state and the history.
std::vector<DetailSection> pingSections(const DetailInput& in) {
  const NodeDetail& e = in.entry;
  const komari::PingRecordsResp& ping = e.Ping;
  const Style& style = in.style;
  const DetailWindow& window = detailWindowAt(in.window);

  std::vector<DetailSection> out;
  out.push_back({"Window",
                 {fmt::format(" Range   {}", window.name),
                  fmt::format(" Tasks   {}", ping.Tasks.size()),
                  fmt::format(" Records {}", ping.Records.size()),
                  " From    " + nullableDateTime(ping.From)},
                 {}});
  std::vector<std::string> live = realtimePingLines(style, 5, in.status);
  if (live.empty()) live.push_back(" No realtime ping data.");
  out.push_back({"Realtime Ping", std::move(live), {}});

  // Zero hours marks the realtime window. Returning from this branch keeps the loading, error and
  // history cards out of it.
  if (window.hours == 0) {
    const std::vector<komari::Status> samples =
        realtimeStatusRecords(e.Recent.Records, in.status);
    const std::vector<double> latency =
        realtimePingStatusValues(samples, [](const komari::Ping& p) { return p.Latest; });
    const std::vector<double> loss =
        realtimePingStatusValues(samples, [](const komari::Ping& p) { return p.Loss; });
    // Both series skip the same samples, so the two sparks appear together or not at all.
    if (!latency.empty()) out.push_back(sparkSection(style, "Latency Spark", latency));
    if (!loss.empty()) out.push_back(sparkSection(style, "Loss Spark", loss));
    return out;
  }

  // Loading and error cards don't end the build: an earlier reply stays visible below them, and
  // both can show at once.
  if (e.Loading) {
    out.push_back({"Status", {" Loading ping records...", " Press d to force reload."}, {}});
  }
  if (e.Err) {
    out.push_back({"Error", {" " + style.text(e.Err->message), " Press d to retry."}, {}});
  }
  // This needs both lists to be empty; either one alone still gives something to show.
  if (ping.Tasks.empty() && ping.Records.empty()) {
    out.push_back({"History Ping", {" No ping history yet.", " Press d to load details."}, {}});
    return out;
  }
  if (ping.Tasks.empty()) {
    out.push_back({"History Ping",
                   {fmt::format(" Records {}", ping.Records.size()), " Tasks   unavailable"},
                   {}});
  } else {
    // The type is spelled out because size() and the literal 5 differ in type. The first five
    // tasks are taken in the order of the reply, unsorted.
    const std::size_t n = std::min<std::size_t>(ping.Tasks.size(), 5);
    DetailSection history{"History Ping", {}, {}};
    DetailSection loss{"Loss", {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
      const komari::PingTask& t = ping.Tasks[i];
      // One name serves both cards, so line i describes the same task in History Ping and in Loss.
      const std::string name = taskName(style, t);
      history.Lines.push_back(
          fmt::format(" {} avg {:4.0f} min {:4.0f} max {:4.0f}", name, t.Avg, t.Min, t.Max));
      loss.Lines.push_back(fmt::format(" {} loss {:.1f}% total {}", name, t.Loss, t.Total));
    }
    out.push_back(std::move(history));
    out.push_back(std::move(loss));
  }
  if (!ping.Records.empty()) {
    // The records of the window form one series here; they are not split by task.
    out.push_back(sparkSection(style, "Latency Spark", pingRecordValues(ping.Records)));
  }
  return out;
}

}  // namespace tarn::tui::detail
