// Costs of the text toolkit on the lines and charts of a large frame: fitting
// styled lines, measuring, stripping escape sequences (against std::regex with
// the same pattern), and drawing the history tab's charts and sparklines.

#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

#include "tui/draw/chart.hpp"
#include "tui/draw/style.hpp"
#include "tui/draw/text.hpp"

namespace {

using tarn::tui::draw::Style;

// A 200-column body line as the list layouts write it: coloured cells, bars
// and a few wide characters.
std::string styledLine() {
  const Style st{};
  std::string line;
  while (tarn::tui::draw::displayWidth(line) < 230) {
    line += st.bold("web-\u6771\u4EAC-01") + " " + st.green("\u25CF online") + " " +
            st.usageBar(10, 63.5) + " " + st.dim("1.50 KiB/s") + " \u2502 ";
  }
  return line;
}

std::vector<double> series(std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>((i * 37) % 101);
  return v;
}

void BM_FitLineStyled(benchmark::State& state) {
  const std::string line = styledLine();
  for (auto _ : state) benchmark::DoNotOptimize(tarn::tui::draw::fitLine(line, 199));
}
BENCHMARK(BM_FitLineStyled);

void BM_FitLineMarquee(benchmark::State& state) {
  const std::string line = styledLine();
  const tarn::tui::draw::Marquee marquee{17, true};
  for (auto _ : state) benchmark::DoNotOptimize(tarn::tui::draw::fitLine(line, 99, marquee));
}
BENCHMARK(BM_FitLineMarquee);

void BM_FitLinePlainShort(benchmark::State& state) {
  const std::string line = " CPU     12.5%  load 0.42 0.37 0.30";
  for (auto _ : state) benchmark::DoNotOptimize(tarn::tui::draw::fitLine(line, 199));
}
BENCHMARK(BM_FitLinePlainShort);

void BM_DisplayWidthStyled(benchmark::State& state) {
  const std::string line = styledLine();
  for (auto _ : state) benchmark::DoNotOptimize(tarn::tui::draw::displayWidth(line));
}
BENCHMARK(BM_DisplayWidthStyled);

void BM_StripANSIScanner(benchmark::State& state) {
  const std::string line = styledLine();
  for (auto _ : state) benchmark::DoNotOptimize(tarn::tui::draw::stripANSI(line));
}
BENCHMARK(BM_StripANSIScanner);

void BM_StripANSIRegex(benchmark::State& state) {
  const std::string line = styledLine();
  const std::regex pattern("\x1b\\[[0-9;?]*[A-Za-z]");
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_replace(line, pattern, ""));
}
BENCHMARK(BM_StripANSIRegex);

// The history tab at 200x60: seven charts of a 30-day series (1,200 samples)
// in cards about 97 columns wide.
void BM_HistoryCharts(benchmark::State& state) {
  const std::vector<double> values = series(1200);
  const Style st{};
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      benchmark::DoNotOptimize(
          tarn::tui::draw::axisChartLines(st, values, "03-05 07:08", "04-04 07:08", "B/s", 95, 4));
    }
  }
}
BENCHMARK(BM_HistoryCharts);

void BM_SparklineLimit(benchmark::State& state) {
  const std::vector<double> values = series(1200);
  for (auto _ : state) benchmark::DoNotOptimize(tarn::tui::draw::sparklineLimit(values, false, 36));
}
BENCHMARK(BM_SparklineLimit);

void BM_SanitizeText(benchmark::State& state) {
  const Style st{};
  const std::string name = "\U0001F1E9\U0001F1EA Frankfurt \u6771\u4EAC node-01 M\u00FCller";
  for (auto _ : state) benchmark::DoNotOptimize(st.sanitizeText(name));
}
BENCHMARK(BM_SanitizeText);

}  // namespace
