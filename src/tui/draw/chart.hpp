#pragma once
// Text charts: the three-row axis chart with value labels and a time axis,
// and the one-line sparkline.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tui/draw/style.hpp"

namespace tarn::tui::draw {

// The data of one axis chart.
struct AxisChart {
  std::vector<double> Values;  // oldest sample first
  std::string From;            // chartTimeLabel of the first sample
  std::string To;              // chartTimeLabel of the last sample
  std::string Unit;            // "%", "B/s" or empty
};

// Rows of an axis chart and lines of its full form.
inline constexpr int kChartRows = 3;
inline constexpr int kChartLines = 4;
// Smallest height and width for the full form; below either, the compact form.
inline constexpr int kChartMinHeight = 4;
inline constexpr int kChartMinWidth = 18;
// Most points of a sparkline.
inline constexpr int kSparklinePoints = 48;

// At most `height` lines of a chart: four in the full form (three rows and
// the x-axis), two in the compact form (sparkline and time range), or
// " no samples". Glyphs follow style.ASCII.
std::vector<std::string> axisChartLines(const Style& style, std::span<const double> values,
                                        std::string_view from, std::string_view to,
                                        std::string_view unit, int width, int height);

// Smallest and largest value of a series.
struct MinMax {
  double lo = 0;
  double hi = 0;
};
// `values` must hold at least one value.
MinMax minMaxFloat(std::span<const double> values);

// Row 0 (top), 1 or 2 (bottom) of `v` between `lo` and `hi`; 1 when lo == hi.
int chartPointRow(double v, double lo, double hi);

// At most `n` values: the series itself, or the means of n buckets.
std::vector<double> downsampleValues(std::span<const double> values, int n);

// Width of the y-axis labels for the three values, 4 to 10 columns.
int chartLabelWidth(std::string_view unit, double lo, double mid, double hi);

// One y-axis label: clipped or padded to `w` columns when w > 0.
std::string chartValueLabel(std::string_view unit, int w, double v);

// `v` with 0 (from 100), 1 (from 10) or 2 decimals.
std::string compactFloat(double v);

// A rate with "B/s", "K/s", "M/s", "G/s" or "T/s", no blank before the unit.
std::string compactByteFloat(double v);

// The x-axis below a chart whose labels are `labelWidth` wide: the corner and
// either "from -> to" or a rule, clipped to `width`.
std::string chartXAxisLine(std::string_view from, std::string_view to, int width,
                           int labelWidth, bool ascii);

// One line of at most 48 bar glyphs; "-" for no values.
std::string sparkline(std::span<const double> values, bool ascii);

// A sparkline of at most `n` columns; empty when n < 1.
std::string sparklineLimit(std::span<const double> values, bool ascii, int n);

}  // namespace tarn::tui::draw
