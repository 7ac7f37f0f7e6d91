#include "tarn/check.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "tui/draw/text.hpp"
#include "tui/state/record_format.hpp"

namespace tarn::cli {
namespace {

constexpr std::size_t kMostNames = 5;
// A server name in the text keeps this many columns, and this many bytes,
// whatever its characters are.
constexpr int kNameColumns = 64;
constexpr std::size_t kNameBytes = 256;
// The text before the performance data stays below this size: monitoring
// engines keep a few kilobytes of a check's output, and the performance
// data come after the text.
constexpr std::size_t kTextBytes = 4096;

constexpr std::string_view kEllipsis = "…";

std::string_view stateName(CheckState s) {
  switch (s) {
    case CheckState::ok:
      return "OK";
    case CheckState::warning:
      return "WARNING";
    case CheckState::critical:
      return "CRITICAL";
    case CheckState::unknown:
      break;
  }
  return "UNKNOWN";
}

// The longest start of `s` of at most `bytes` bytes that does not end inside
// a UTF-8 sequence.
std::string_view cutBytes(std::string_view s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t n = bytes;
  // Back over continuation bytes to the lead byte of the sequence cut into.
  for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++i) --n;
  return s.substr(0, n);
}

// `s` within `bytes` bytes: whole, or cut with an ellipsis at the end.
std::string withinBytes(std::string s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::string out(cutBytes(s, bytes - kEllipsis.size()));
  out += kEllipsis;
  return out;
}

// A server name as the status text can carry it: no control characters, no
// "|", which starts the performance data in the plug-in format, and no
// longer than a name needs to be to be recognised.
std::string plainName(std::string_view name) {
  std::string out = base::cleanControl(name);
  std::replace(out.begin(), out.end(), '|', '/');
  return withinBytes(tui::draw::cleanLine(out, kNameColumns), kNameBytes);
}

double share(std::int64_t used, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<double>(used) / static_cast<double>(total) * 100;
}

// A figure as printed, and the value a reader takes from that text.
struct Printed {
  std::string text;
  double value = 0;
};

Printed printed(std::string text) {
  const double v = std::strtod(text.c_str(), nullptr);
  return {std::move(text), v};
}

// One kind of problem: the servers that reached a level, worst first.
struct Finding {
  std::string_view label;
  CheckState state = CheckState::ok;
  std::vector<std::string> items;
};

struct Figure {
  double value;
  std::string name;
};

// One server's figure, printed and rated.
struct Rated {
  Printed figure;
  CheckState state;
  const std::string* name;
};

// The figures of one kind rated against its thresholds, worst first: by
// state, then by value, the highest first.
std::vector<Rated> rate(const std::vector<Figure>& figures, const Thresholds& t, int decimals) {
  std::vector<Rated> out;
  out.reserve(figures.size());
  for (const Figure& f : figures) {
    Printed p = printed(figureText(f.value, decimals));
    const CheckState s = t.stateOf(p.value);
    out.push_back({std::move(p), s, &f.name});
  }
  std::stable_sort(out.begin(), out.end(), [](const Rated& a, const Rated& b) {
    if (a.state != b.state) return a.state > b.state;
    return a.figure.value > b.figure.value;
  });
  return out;
}

// The servers of one percentage kind that reached a level, and its
// performance data: the worst figure, which rates as the kind does. Without
// any figure (no online server) the performance data leave the kind out.
void percentKind(std::string_view label, const std::vector<Figure>& figures, const Thresholds& t,
                 Finding& finding, std::string& perf) {
  const std::vector<Rated> rated = rate(figures, t, t.decimals(1));
  finding = {label, CheckState::ok, {}};
  for (const Rated& r : rated) {
    if (r.state == CheckState::ok) break;
    finding.state = std::max(finding.state, r.state);
    finding.items.push_back(*r.name + " " + r.figure.text + "%");
  }
  if (rated.empty()) return;
  perf += fmt::format(" {}={}%{};0;100", label, rated.front().figure.text, t.perfFields());
}

// The year a server wrote, in its own offset; Komari takes years below 2 for
// "no expiry".
std::int64_t writtenYear(const base::Timestamp& ts) {
  return base::civil(ts.instant, ts.offsetSeconds).year;
}

// Days as the expiry's performance data carry them: whole units of a tenth
// of a day down to a hundred-thousandth, the coarsest that holds each
// threshold exactly (a threshold finer than that is rounded to it).
struct DayScale {
  int decimals = 1;
  base::Duration unit = 0;  // nanoseconds in one step of the last digit
};

DayScale dayScale(const std::optional<base::Duration>& warning,
                  const std::optional<base::Duration>& critical) {
  constexpr base::Duration kDay = 24 * base::kHour;
  constexpr int kMostDecimals = 5;
  DayScale s{1, kDay / 10};
  const auto exact = [&](const std::optional<base::Duration>& d) { return !d || *d % s.unit == 0; };
  while (s.decimals < kMostDecimals && !(exact(warning) && exact(critical))) {
    ++s.decimals;
    s.unit /= 10;
  }
  return s;
}

// `steps` units of `decimals` places as a fixed-point text.
std::string stepsText(std::int64_t steps, int decimals) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const bool negative = steps < 0;
  const std::int64_t a = negative ? -steps : steps;
  return fmt::format("{}{}.{:0{}}", negative ? "-" : "", a / scale, a % scale, decimals);
}

// The "@~:D" threshold of an expiry time, in days: D written without
// trailing zeros.
std::optional<ThresholdRange> expiryRange(const std::optional<base::Duration>& within,
                                          const DayScale& scale) {
  if (!within) return std::nullopt;
  std::string days = stepsText((*within + scale.unit / 2) / scale.unit, scale.decimals);
  while (days.back() == '0') days.pop_back();
  if (days.back() == '.') days.pop_back();
  auto range = parseThresholdRange("@~:" + days);
  if (!range) return std::nullopt;  // cannot happen: the text is a plain decimal
  return *range;
}

// The time left as days, rounded up to the scale, so that a server is within
// a threshold exactly when its figure is.
std::string daysLeftText(base::Duration left, const DayScale& scale) {
  std::int64_t steps = left / scale.unit;
  if (left % scale.unit != 0 && left > 0) ++steps;
  return stepsText(steps, scale.decimals);
}

// Appends one kind's names to the text: " - label: a, b and N more".
void appendFinding(std::string& text, const Finding& f) {
  text += fmt::format(" - {}: ", f.label);
  for (std::size_t i = 0; i < f.items.size() && i < kMostNames; ++i) {
    if (i > 0) text += ", ";
    text += f.items[i];
  }
  if (f.items.size() > kMostNames) text += fmt::format(" and {} more", f.items.size() - kMostNames);
}

}  // namespace

CheckResult unknownCheck(std::string_view message) {
  return {CheckState::unknown, "KOMARI UNKNOWN - " + base::cleanControl(message)};
}

CheckResult evaluateCheck(const komari::Snapshot& snap, const CheckLimits& limits,
                          base::Time now) {
  if (snap.Nodes.empty()) return unknownCheck("no servers");
  std::int64_t online = 0;
  std::vector<std::string> offlineNames;
  std::vector<Figure> cpu;
  std::vector<Figure> ram;
  std::vector<Figure> disk;
  struct Expiry {
    base::Duration left;
    std::string item;
  };
  std::vector<Expiry> expiring;
  for (const komari::Node& node : snap.Nodes) {
    const auto it = snap.Status.find(node.UUID);
    const std::string name = plainName(node.Name);
    if (it != snap.Status.end() && it->second.Online) {
      const komari::Status& st = it->second;
      ++online;
      cpu.push_back({st.CPU, name});
      ram.push_back({share(st.RAM, st.RAMTotal != 0 ? st.RAMTotal : node.MemTotal), name});
      disk.push_back({share(st.Disk, st.DiskTotal != 0 ? st.DiskTotal : node.DiskTotal), name});
    } else {
      offlineNames.push_back(name);
    }
    const bool paid = node.Price >= 0;
    if (paid && node.ExpiredAt.valid && writtenYear(node.ExpiredAt.time) >= 2) {
      const base::Duration left = node.ExpiredAt.time.instant - now;
      expiring.push_back({left, name + " " + tui::state::expiryText(node, now)});
    }
  }
  const auto total = static_cast<std::int64_t>(snap.Nodes.size());
  const auto offlineCount = static_cast<std::int64_t>(offlineNames.size());

  std::string perf = fmt::format("online={};;;0;{}", online, total);
  Finding offline{"offline", CheckState::ok, {}};
  {
    const Printed count =
        printed(figureText(static_cast<double>(offlineCount), limits.offline.decimals()));
    offline.state = limits.offline.stateOf(count.value);
    if (offline.state != CheckState::ok) offline.items = std::move(offlineNames);
    perf += fmt::format(" offline={}{};0;{}", count.text, limits.offline.perfFields(), total);
  }

  Finding findings[5];
  findings[0] = std::move(offline);
  percentKind("cpu", cpu, limits.cpu, findings[1], perf);
  percentKind("ram", ram, limits.ram, findings[2], perf);
  percentKind("disk", disk, limits.disk, findings[3], perf);

  Finding& expiry = findings[4];
  expiry = {"expiry", CheckState::ok, {}};
  if (!expiring.empty()) {
    const DayScale scale = dayScale(limits.expiryWarning, limits.expiryCritical);
    const Thresholds t{expiryRange(limits.expiryWarning, scale),
                       expiryRange(limits.expiryCritical, scale)};
    // Soonest first; the state only grows as the time left shrinks, so the
    // soonest is also the worst.
    std::stable_sort(expiring.begin(), expiring.end(),
                     [](const Expiry& a, const Expiry& b) { return a.left < b.left; });
    for (const Expiry& e : expiring) {
      const CheckState s = t.stateOf(printed(daysLeftText(e.left, scale)).value);
      if (s == CheckState::ok) break;
      expiry.state = std::max(expiry.state, s);
      expiry.items.push_back(e.item);
    }
    perf += fmt::format(" expiry_days={}{}", daysLeftText(expiring.front().left, scale),
                        t.perfFields());
  }

  CheckResult out;
  out.state = CheckState::ok;
  std::string text = fmt::format("{}/{} online", online, total);
  for (const Finding& f : findings) {
    if (f.state == CheckState::ok) continue;
    out.state = std::max(out.state, f.state);
    appendFinding(text, f);
  }
  std::string head = fmt::format("KOMARI {} - {}", stateName(out.state), text);
  out.line = withinBytes(std::move(head), kTextBytes - 1) + " | " + perf;
  return out;
}

}  // namespace tarn::cli
