#pragma once
// The section builders of the five detail tabs and the series helpers they
// share. Every builder is a pure function of its DetailInput.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "tui/detail_section.hpp"
#include "tui/style.hpp"

namespace tarn::tui {

// Overview tab: Health, Resources, Network, Placement, and Traffic Limit when
// the node has one.
std::vector<DetailSection> overviewSections(const DetailInput& in);
// Node tab: System, Hardware, Live Load, and Billing when the node has billing data.
std::vector<DetailSection> nodeInfoSections(const DetailInput& in);
// Meta tab: Identity, Komari, Site, Detail Cache, and RPC Methods when the
// server listed any.
std::vector<DetailSection> metaSections(const DetailInput& in);
// History tab: the load charts and summaries of the window, and its state cards.
std::vector<DetailSection> historySections(const DetailInput& in);
// Ping tab: live ping summaries, and the ping history of the window.
std::vector<DetailSection> pingSections(const DetailInput& in);

// " CPU   12.5% ●●·········  12.5%": label trimmed into five columns, the
// percentage, a ten-cell usage bar and the value text.
std::string detailUsageLine(const Style& style, std::string_view label, std::string_view value,
                            double percent);

// What to show for a node text field that only an API key reveals: the text,
// or why it is missing.
std::string nodeMetaValue(const DetailInput& in, std::string_view field);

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

// Up to `limit` lines, one per live ping task of `status`, in key order.
std::vector<std::string> realtimePingLines(const Style& style, int limit,
                                           const komari::Status& status);

// For each sample with ping entries, the mean of `extract` over its entries.
std::vector<double> realtimePingStatusValues(
    const std::vector<komari::Status>& samples,
    const std::function<double(const komari::Ping&)>& extract);

// The Value of each ping record, in order.
std::vector<double> pingRecordValues(const std::vector<komari::PingRecord>& records);

// A section with a sparkline of at most 36 columns and the sample count.
DetailSection sparkSection(const Style& style, std::string_view title,
                           const std::vector<double>& values);

}  // namespace tarn::tui
