// The history tab: load charts of one node over the current window, summary
// cards, and the state of the window's data.

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "komari/figures.hpp"
#include "tui/detail/history.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/record_format.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;
namespace {

// Keeps `a` unless `b` is strictly greater, so a NaN in `b` compares false and leaves the running
// maximum as it was.
double maxFloat(double a, double b) { return b > a ? b : a; }

// Running sums and maxima of the summary; maxima start at 0, so negative
// values never become one.
struct SummaryAccumulator {
  double cpu = 0, ram = 0, disk = 0, load = 0, netOut = 0, netIn = 0, conn = 0, proc = 0;
  // Between calls only the maxima in here are filled; the averages stay 0 until finish computes
  // them in a copy.
  StatusSummary s;

  // Takes both percentages ready-made, since they may need the node's totals. It doesn't count its
  // calls, so the number given to finish must equal the number of samples added, or the averages
  // come out wrong.
  void add(const komari::Status& x, double ramPct, double diskPct) {
    cpu += x.CPU;
    ram += ramPct;
    disk += diskPct;
    load += x.Load;
    netOut += static_cast<double>(x.NetOut);
    netIn += static_cast<double>(x.NetIn);
    conn += static_cast<double>(x.Connections);
    proc += static_cast<double>(x.Process);
    s.CPUMax = maxFloat(s.CPUMax, x.CPU);
    s.RAMMax = maxFloat(s.RAMMax, ramPct);
    s.DiskMax = maxFloat(s.DiskMax, diskPct);
    s.LoadMax = maxFloat(s.LoadMax, x.Load);
    // The integer maxima stay 64-bit instead of passing through double, so they are exact even
    // where a double would round.
    if (x.NetOut > s.NetOutMax) s.NetOutMax = x.NetOut;
    if (x.NetIn > s.NetInMax) s.NetInMax = x.NetIn;
    if (x.Connections > s.ConnMax) s.ConnMax = x.Connections;
    if (x.Process > s.ProcMax) s.ProcMax = x.Process;
  }

  StatusSummary finish(std::size_t count) const {
    StatusSummary out = s;
    // Without samples the divisions below would be 0/0 and the cards would print nan, so an
    // all-zero summary is returned instead.
    if (count == 0) return StatusSummary{};
    const double n = static_cast<double>(count);
    out.CPUAvg = cpu / n;
    out.RAMAvg = ram / n;
    out.DiskAvg = disk / n;
    out.LoadAvg = load / n;
    out.NetOutAvg = netOut / n;
    out.NetInAvg = netIn / n;
    out.ConnAvg = conn / n;
    out.ProcAvg = proc / n;
    return out;
  }
};

// The sample's own total wins; the node's total steps in when the sample reports 0. For 1 GiB used
// on an 8 GiB node, a RAMTotal of 0 gives 12.5 and one of 2 GiB gives 50.
double ramPercent(const komari::Status& x, std::int64_t memTotal) {
  return percent(x.RAM, firstNonZero(x.RAMTotal, memTotal));
}

double diskPercent(const komari::Status& x, std::int64_t diskTotal) {
  return percent(x.Disk, firstNonZero(x.DiskTotal, diskTotal));
}

// Truncates a mean rate toward zero for bytesIEC; the mean of 64-bit values
// always fits back into one.
std::int64_t wholeRate(double v) { return static_cast<std::int64_t>(v); }

// Title, unit and values are taken by value and moved on, so a caller that passes a series with
// std::move pays for no copy. The two labels are shared by several charts and are therefore
// copied.
DetailSection chartSection(std::string title, std::string unit, std::vector<double> values,
                           const std::string& from, const std::string& to) {
  AxisChart chart;
  chart.Values = std::move(values);
  chart.From = from;
  chart.To = to;
  chart.Unit = std::move(unit);
  return DetailSection{std::move(title), {}, std::move(chart)};
}

// The Window card is always present; Status and Error are tested separately, so a reload after a
// failure can show both.
std::vector<DetailSection> stateSections(const DetailInput& in, std::string_view loadingText) {
  const NodeDetail& e = in.entry;
  std::vector<DetailSection> out;
  // Both record counts and the load range are printed whatever the window is, so the realtime
  // window also shows the load data's From and To.
  out.push_back({"Window",
                 {fmt::format(" Range   {}", detailWindowAt(in.window).name),
                  fmt::format(" Records load {} recent {}", e.Load.Records.size(),
                              e.Recent.Records.size()),
                  " From    " + nullableDateTime(e.Load.From),
                  " To      " + nullableDateTime(e.Load.To)},
                 {}});
  if (e.Loading) {
    out.push_back({"Status", {std::string(loadingText), " Press d to force reload."}, {}});
  }
  if (e.Err) {
    // An error message can carry terminal control bytes, so it passes through style.text before it
    // becomes a line of the card.
    out.push_back({"Error", {" " + in.style.text(e.Err->message), " Press d to retry."}, {}});
  }
  return out;
}

}  // namespace

// Uses the same accumulator and percentage helpers as historyMetricSections, so both give the same
// figures for the same samples and totals.
StatusSummary summarizeStatusWithTotals(const std::vector<komari::Status>& samples,
                                        std::int64_t memTotal, std::int64_t diskTotal) {
  SummaryAccumulator acc;
  for (const komari::Status& x : samples) {
    acc.add(x, ramPercent(x, memTotal), diskPercent(x, diskTotal));
  }
  return acc.finish(samples.size());
}

bool sameStatusSample(const komari::Status& a, const komari::Status& b) {
  // With two valid times nothing else is compared: reports of one instant are the same even if
  // their CPU values differ, and the zone offset plays no part.
  if (a.Time.valid && b.Time.valid) return a.Time.time.instant == b.Time.time.instant;
  // Reached when at least one time is missing. Load, connections and processes are not compared,
  // so a difference in those alone still counts as the same report.
  return a.CPU == b.CPU && a.RAM == b.RAM && a.Disk == b.Disk && a.NetIn == b.NetIn &&
         a.NetOut == b.NetOut;
}

std::vector<komari::Status> realtimeStatusRecords(const std::vector<komari::Status>& recent,
                                                  const komari::Status& latest) {
  std::vector<komari::Status> out;
  out.reserve(recent.size() + 1);
  out.insert(out.end(), recent.begin(), recent.end());
  // The emptiness test must come first, because back() on an empty vector is undefined. Only the
  // last entry is compared, so `recent` is expected to run from oldest to newest.
  if (recent.empty() || !sameStatusSample(recent.back(), latest)) out.push_back(latest);
  return out;
}

std::vector<DetailSection> historyMetricSections(const DetailInput& in,
                                                 const std::vector<komari::Status>& samples,
                                                 std::string_view label) {
  const std::int64_t memTotal = in.node.MemTotal;
  const std::int64_t diskTotal = in.node.DiskTotal;
  const std::size_t n = samples.size();

  // One walk over the samples fills all seven series, the summary and the
  // time range; a 30-day window holds up to 1,200 of them.
  std::vector<double> cpu(n), ram(n), disk(n), netOut(n), netIn(n), conn(n), proc(n);
  SummaryAccumulator acc;
  // These point into `samples`, which stays unchanged during the call; null means that no sample
  // with a valid time has been met.
  const komari::NullTime* first = nullptr;
  const komari::NullTime* last = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const komari::Status& x = samples[i];
    // Each percentage is computed once and used for both the chart and the summary, so the two
    // cannot disagree.
    ram[i] = ramPercent(x, memTotal);
    disk[i] = diskPercent(x, diskTotal);
    acc.add(x, ram[i], disk[i]);
    cpu[i] = x.CPU;
    netOut[i] = static_cast<double>(x.NetOut);
    netIn[i] = static_cast<double>(x.NetIn);
    conn[i] = static_cast<double>(x.Connections);
    proc[i] = static_cast<double>(x.Process);
    // A sample without a time still has its chart point but doesn't touch the range. The range
    // follows list order, not the smallest and largest time.
    if (x.Time.valid) {
      if (first == nullptr) first = &x.Time;
      last = &x.Time;
    }
  }
  const StatusSummary s = acc.finish(n);
  const std::string from = chartTimeLabel(first != nullptr ? *first : komari::NullTime{});
  const std::string to = chartTimeLabel(last != nullptr ? *last : komari::NullTime{});

  // The "now" lines below read the live status rather than the last sample, so they stay current
  // even when a long window is shown.
  const komari::Status& live = in.status;
  const Style& style = in.style;
  std::vector<DetailSection> out;
  out.reserve(11 + 3);
  // The series are moved out from here on and must not be read again; the summary and `n` were
  // taken before.
  out.push_back(chartSection("CPU Chart", "%", std::move(cpu), from, to));
  out.push_back(chartSection("RAM Chart", "%", std::move(ram), from, to));
  out.push_back(chartSection("Disk Chart", "%", std::move(disk), from, to));
  out.push_back(chartSection("Net Out Chart", "B/s", std::move(netOut), from, to));
  out.push_back(chartSection("Net In Chart", "B/s", std::move(netIn), from, to));
  out.push_back(chartSection("Connections Chart", "", std::move(conn), from, to));
  out.push_back(chartSection("Process Chart", "", std::move(proc), from, to));
  out.push_back({std::string(label) + " Load",
                 {fmt::format(" CPU  avg {:.1f}  max {:.1f}", s.CPUAvg, s.CPUMax),
                  fmt::format(" RAM  avg {:.1f}  max {:.1f}", s.RAMAvg, s.RAMMax),
                  fmt::format(" Disk avg {:.1f}  max {:.1f}", s.DiskAvg, s.DiskMax),
                  fmt::format(" Load avg {:.2f} max {:.2f}", s.LoadAvg, s.LoadMax)},
                 {}});
  out.push_back({"Network",
                 {" Out avg " + speedIEC(wholeRate(s.NetOutAvg)),
                  " Out max " + speedIEC(s.NetOutMax),
                  " In  avg " + speedIEC(wholeRate(s.NetInAvg)),
                  " In  max " + speedIEC(s.NetInMax)},
                 {}});
  // An empty result means the counts don't yield a TCP figure, as with 2 connections of which 5
  // are UDP; the card then shows the unknown mark instead of a negative number.
  const auto tcp = komari::tcpConnections(live);
  const std::string tcpText = tcp ? countText(*tcp) : std::string(kUnknownFigure);
  out.push_back({"Runtime",
                 {fmt::format(" Conn avg {:.0f} max {}", s.ConnAvg, s.ConnMax),
                  fmt::format(" Conn now TCP {} UDP {}", tcpText, countText(live.ConnectionsUDP)),
                  fmt::format(" Proc avg {:.0f} max {}", s.ProcAvg, s.ProcMax),
                  fmt::format(" Proc now {}", live.Process)},
                 {}});
  out.push_back({"Current",
                 {fmt::format(" Samples {}", n), " Seen    " + timeText(live.Time),
                  fmt::format(" Net now {} {}", style.up(), speedIEC(live.NetOut)),
                  fmt::format("         {} {}", style.down(), speedIEC(live.NetIn))},
                 {}});
  return out;
}

// A window of 0 hours is the realtime one: it charts the recent statuses plus the live one and
// ignores the load records. The other windows chart the load records alone, and a running or
// failed fetch doesn't hide charts that already have data.
std::vector<DetailSection> historySections(const DetailInput& in) {
  const NodeDetail& e = in.entry;
  std::vector<DetailSection> state = stateSections(in, " Loading records...");
  std::vector<DetailSection> out;
  if (detailWindowAt(in.window).hours == 0) {
    out = historyMetricSections(in, realtimeStatusRecords(e.Recent.Records, in.status),
                                "Realtime");
  } else if (!e.Load.Records.empty()) {
    out = historyMetricSections(in, e.Load.Records, "History");
  } else {
    // With nothing to chart, the state cards lead and this hint closes the list.
    state.push_back({"History", {" No load history yet.", " Press d to load details."}, {}});
    return state;
  }
  // Charts come first, so the state cards built at the top are appended only now.
  for (DetailSection& s : state) out.push_back(std::move(s));
  return out;
}

}  // namespace tarn::tui::detail
