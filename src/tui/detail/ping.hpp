#pragma once
// The Ping tab: live ping summaries and the ping history of the window.
// Every builder is a pure function of its arguments.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "komari/records.hpp"
#include "tui/detail/section.hpp"
#include "tui/draw/style.hpp"

namespace tarn::tui::detail {

// Ping tab: live ping summaries, and the ping history of the window.
std::vector<DetailSection> pingSections(const DetailInput& in);

// Up to `limit` lines, one per live ping task of `status`, in key order.
std::vector<std::string> realtimePingLines(const draw::Style& style, int limit,
                                           const komari::Status& status);

// For each sample with ping entries, the mean of `extract` over its entries.
std::vector<double> realtimePingStatusValues(
    const std::vector<komari::Status>& samples,
    const std::function<double(const komari::Ping&)>& extract);

// The Value of each ping record, in order.
std::vector<double> pingRecordValues(const std::vector<komari::PingRecord>& records);

// A section with a sparkline of at most 36 columns and the sample count.
DetailSection sparkSection(const draw::Style& style, std::string_view title,
                           const std::vector<double>& values);

}  // namespace tarn::tui::detail
