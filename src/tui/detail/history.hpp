#pragma once
// The History tab: the load charts and summaries of the chosen window, and
// the helpers that turn status samples into them. Every builder is a pure
// function of its arguments.

#include <cstdint>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "tui/detail/section.hpp"

namespace tarn::tui::detail {

// History tab: the load charts and summaries of the window, and its state cards.
std::vector<DetailSection> historySections(const DetailInput& in);

// Averages and maxima over a list of samples (maxima never below 0).
struct StatusSummary {
  double CPUAvg = 0;
  double CPUMax = 0;
  double RAMAvg = 0;
  double RAMMax = 0;
  double DiskAvg = 0;
  double DiskMax = 0;
  double LoadAvg = 0;
  double LoadMax = 0;
  double NetOutAvg = 0;
  double NetInAvg = 0;
  std::int64_t NetOutMax = 0;
  std::int64_t NetInMax = 0;
  double ConnAvg = 0;
  std::int64_t ConnMax = 0;
  double ProcAvg = 0;
  std::int64_t ProcMax = 0;
};

// The summary of `samples`; RAM and disk percentages fall back to the node's totals.
StatusSummary summarizeStatusWithTotals(const std::vector<komari::Status>& samples,
                                        std::int64_t memTotal, std::int64_t diskTotal);

// Whether two statuses are the same report: by instant when both carry a
// valid time, otherwise by CPU, RAM, disk and network values.
bool sameStatusSample(const komari::Status& a, const komari::Status& b);

// The recent statuses followed by the live one, unless the last recent status
// is that same report already. Never empty.
std::vector<komari::Status> realtimeStatusRecords(const std::vector<komari::Status>& recent,
                                                  const komari::Status& latest);

// Exactly eleven sections: seven charts, then Load, Network, Runtime, Current.
// `label` is "History" or "Realtime".
std::vector<DetailSection> historyMetricSections(const DetailInput& in,
                                                 const std::vector<komari::Status>& samples,
                                                 std::string_view label);

}  // namespace tarn::tui::detail
