// Axis charts and sparklines.

#include "tui/draw/chart.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "tui/draw/format.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::draw {
namespace {

constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kOneThird = 1.0 / 3.0;

constexpr std::array<std::string_view, 8> kLevelsUnicode{
    "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"};
constexpr std::array<std::string_view, 8> kLevelsAscii{".", "_", "-", "=", "+", "*", "#", "@"};

// A chart glyph of up to kCellBytes bytes, padded with zero bytes.
constexpr std::size_t kCellBytes = 3;
struct Cell {
  std::array<char, kCellBytes> bytes{};
  std::size_t size = 0;
};

Cell toCell(std::string_view glyph) {
  Cell c;
  c.size = std::min(glyph.size(), kCellBytes);
  std::copy_n(glyph.begin(), c.size, c.bytes.begin());
  return c;
}

// Go's %.Nf: the same digits as fmt's fixed format, and Go's spelling of the
// values that have none.
std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return fmt::format("{:.{}f}", v, decimals);
}

// The index trunc(ratio × j) of a sampled point, computed in floating point.
std::size_t sampleIndex(double ratio, std::size_t j) {
  return static_cast<std::size_t>(ratio * static_cast<double>(j));
}

// Calls fn(value) for each of the (at most n) points downsampleValues would
// return, without building the list.
template <typename Fn>
void forEachBucket(std::span<const double> values, std::size_t n, Fn&& fn) {
  const std::size_t c = values.size();
  if (n >= c) {
    for (const double v : values) fn(v);
    return;
  }
  const double ratio = static_cast<double>(c) / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto start = static_cast<std::size_t>(static_cast<double>(i) * ratio);
    auto end = static_cast<std::size_t>(static_cast<double>(i + 1) * ratio);
    if (end <= start) end = start + 1;
    end = std::min(end, c);
    double sum = 0;
    for (std::size_t k = start; k < end; ++k) sum += values[k];
    fn(sum / static_cast<double>(end - start));
  }
}

// The level glyph index of p between lo and hi (lo < hi); NaN lands on 0.
std::size_t sparkLevel(double p, double lo, double hi) {
  const double f = (p - lo) / (hi - lo) * 7;
  if (!(f >= 0)) return 0;
  if (f >= 7) return 7;
  return static_cast<std::size_t>(f);
}

// The sparkline of `count` points, point j being at(j).
template <typename At>
std::string sparkOf(std::size_t count, bool ascii, At&& at) {
  if (count == 0) return "-";
  double lo = at(0);
  double hi = lo;
  for (std::size_t j = 1; j < count; ++j) {
    const double p = at(j);
    if (p < lo) lo = p;
    if (p > hi) hi = p;
  }
  std::string out;
  out.reserve(count * 3);
  if (lo == hi) {
    const std::string_view flat = ascii ? "-" : kLevelsUnicode[0];
    for (std::size_t j = 0; j < count; ++j) out.append(flat);
    return out;
  }
  const auto& levels = ascii ? kLevelsAscii : kLevelsUnicode;
  for (std::size_t j = 0; j < count; ++j) out.append(levels[sparkLevel(at(j), lo, hi)]);
  return out;
}

// sparkline of the points at(0) .. at(count - 1): at most 48 of them are taken.
template <typename At>
std::string sparkSampled(std::size_t count, bool ascii, At&& at) {
  constexpr auto limit = static_cast<std::size_t>(kSparklinePoints);
  if (count <= limit) return sparkOf(count, ascii, at);
  const double ratio = static_cast<double>(count) / static_cast<double>(limit);
  return sparkOf(limit, ascii, [&](std::size_t j) { return at(sampleIndex(ratio, j)); });
}

}  // namespace

std::vector<std::string> axisChartLines(const Style& style, std::span<const double> values,
                                        std::string_view from, std::string_view to,
                                        std::string_view unit, int width, int height) {
  std::vector<std::string> out;
  if (height <= 0) return out;
  if (values.empty()) {
    out.emplace_back(" no samples");
    return out;
  }
  if (height < kChartMinHeight || width < kChartMinWidth) {
    out.push_back(" " + sparklineLimit(values, style.ASCII, std::max(width - 1, 1)));
    if (height > 1) out.push_back(fmt::format(" {} -> {}", from, to));
    return out;
  }
  const MinMax mm = minMaxFloat(values);
  const double mid = (mm.lo + mm.hi) * 0.5;
  // The three label texts are formatted once and serve both for the label
  // width (chartLabelWidth) and for the labels themselves (chartValueLabel).
  std::array<std::string, kChartRows> rows{chartValueLabel(unit, 0, mm.hi),
                                           chartValueLabel(unit, 0, mid),
                                           chartValueLabel(unit, 0, mm.lo)};
  const int lw = std::clamp(std::max({displayWidth(rows[0]), displayWidth(rows[1]),
                                      displayWidth(rows[2])}),
                            4, 10);
  const auto n = static_cast<std::size_t>(std::max(width - lw - 2, 1));
  const std::size_t points = std::min(n, values.size());

  const std::string_view axis = style.ASCII ? "|" : "\u2502";
  const std::string_view dot = style.ASCII ? "*" : "\u2022";
  const std::string_view base = style.ASCII ? "-" : "\u2500";
  // Each row gets room for a full cell at every point and is cut to the
  // bytes used afterwards. Every point copies a whole cell and moves on by
  // its glyph's length, so that storing a point takes no branch on which of
  // the glyphs it is; the bytes past a short glyph are overwritten by the
  // next point or cut off.
  const Cell dotCell = toCell(dot);
  const Cell blankCell = toCell(" ");
  const Cell baseCell = toCell(base);
  std::array<std::size_t, kChartRows> used{};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::string& r = rows[k];
    r = padRight(cleanLine(r, lw), lw);
    r.append(axis);
    used[k] = r.size();
    r.resize(r.size() + kCellBytes * points);
  }
  const auto put = [&rows, &used](std::size_t k, const Cell& cell) {
    std::memcpy(rows[k].data() + used[k], cell.bytes.data(), kCellBytes);
    used[k] += cell.size;
  };
  // One pass over the buckets fills all three rows.
  forEachBucket(values, n, [&put, &dotCell, &blankCell, &baseCell, lo = mm.lo, hi = mm.hi](double p) {
    const int row = chartPointRow(p, lo, hi);
    put(0, row == 0 ? dotCell : blankCell);
    put(1, row == 1 ? dotCell : blankCell);
    put(2, row == 2 ? dotCell : baseCell);
  });
  out.reserve(kChartLines);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    rows[k].resize(used[k]);
    out.push_back(std::move(rows[k]));
  }
  out.push_back(chartXAxisLine(from, to, width, lw, style.ASCII));
  return out;
}

// Kept out of line: inlined into axisChartLines, whose values live across
// calls, the running minimum and maximum were spilled to memory on every step.
[[gnu::noinline]] MinMax minMaxFloat(std::span<const double> values) {
  // The conditional forms compile to minsd/maxsd, which keep the earlier of
  // equal values and skip NaN exactly like the comparisons they spell.
  double lo = values[0];
  double hi = lo;
  for (const double v : values.subspan(1)) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  return MinMax{lo, hi};
}

int chartPointRow(double v, double lo, double hi) {
  if (lo == hi) return 1;
  const double f = (v - lo) / (hi - lo);
  // Counted instead of branched on, since the row changes from point to
  // point without a pattern to predict: 0 from two thirds on, 1 from one
  // third on, 2 below and for NaN, which compares false.
  return 2 - static_cast<int>(f >= kOneThird) - static_cast<int>(f >= kTwoThirds);
}

std::vector<double> downsampleValues(std::span<const double> values, int n) {
  std::vector<double> out;
  if (n < 1) return out;
  const auto count = static_cast<std::size_t>(n);
  out.reserve(std::min(count, values.size()));
  forEachBucket(values, count, [&](double v) { out.push_back(v); });
  return out;
}

int chartLabelWidth(std::string_view unit, double lo, double mid, double hi) {
  const int w = std::max({displayWidth(chartValueLabel(unit, 0, lo)),
                          displayWidth(chartValueLabel(unit, 0, mid)),
                          displayWidth(chartValueLabel(unit, 0, hi))});
  return std::clamp(w, 4, 10);
}

std::string chartValueLabel(std::string_view unit, int w, double v) {
  std::string text = unit == "B/s" ? compactByteFloat(v) : compactFloat(v) + std::string(unit);
  if (w > 0) return padRight(cleanLine(text, w), w);
  return text;
}

std::string compactFloat(double v) {
  if (v >= 100) return fixed(v, 0);
  if (v >= 10) return fixed(v, 1);
  return fixed(v, 2);
}

std::string compactByteFloat(double v) {
  static constexpr std::array<std::string_view, 5> units{"B/s", "K/s", "M/s", "G/s", "T/s"};
  std::size_t unit = 0;
  while (v >= 1024 && unit < 4) {
    v /= 1024;
    ++unit;
  }
  return compactFloat(v) + std::string(units[unit]);
}

std::string chartXAxisLine(std::string_view from, std::string_view to, int width,
                           int labelWidth, bool ascii) {
  std::string line(static_cast<std::size_t>(std::max(labelWidth, 0)), ' ');
  line.append(ascii ? "+" : "\u2514");
  const int w = std::max(width - displayWidth(line), 1);
  std::string label;
  label.reserve(from.size() + to.size() + 4);
  label.append(from);
  label.append(" -> ");
  label.append(to);
  if (displayWidth(label) <= w) {
    line.append(padRight(label, w));
  } else {
    const std::string_view rule = ascii ? "-" : "\u2500";
    line.reserve(line.size() + rule.size() * static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i) line.append(rule);
  }
  return cleanLine(line, width);
}

std::string sparkline(std::span<const double> values, bool ascii) {
  return sparkSampled(values.size(), ascii, [&](std::size_t j) { return values[j]; });
}

std::string sparklineLimit(std::span<const double> values, bool ascii, int n) {
  if (n < 1) return {};
  const auto limit = static_cast<std::size_t>(n);
  std::string line;
  if (values.size() > limit) {
    const double ratio = static_cast<double>(values.size()) / static_cast<double>(limit);
    line = sparkSampled(limit, ascii, [&](std::size_t j) { return values[sampleIndex(ratio, j)]; });
  } else {
    line = sparkline(values, ascii);
  }
  return cleanLine(line, n);
}

}  // namespace tarn::tui::draw
