#include "tarn/check.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "config/duration.hpp"
#include "tarn/cli.hpp"
#include "tarn/flags.hpp"
#include "tui/state/record_format.hpp"

namespace tarn::cli {
namespace {

constexpr std::size_t kMostNames = 5;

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

// A server name as the status text can carry it: no control characters, and
// no "|", which starts the performance data in the plug-in format.
std::string plainName(std::string_view name) {
  std::string out = base::cleanControl(name);
  std::replace(out.begin(), out.end(), '|', '/');
  return out;
}

double share(std::int64_t used, std::int64_t total) {
  if (total <= 0) return 0;
  return static_cast<double>(used) / static_cast<double>(total) * 100;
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

// The state a figure reaches when it must stay below the levels.
CheckState levelOf(double value, const std::optional<double>& warning,
                   const std::optional<double>& critical) {
  if (critical && value >= *critical) return CheckState::critical;
  if (warning && value >= *warning) return CheckState::warning;
  return CheckState::ok;
}

Finding percentFinding(std::string_view label, std::vector<Figure> figures,
                       const std::optional<double>& warning, const std::optional<double>& critical) {
  Finding f{label, CheckState::ok, {}};
  std::stable_sort(figures.begin(), figures.end(),
                   [](const Figure& a, const Figure& b) { return a.value > b.value; });
  for (const Figure& fig : figures) {
    const CheckState s = levelOf(fig.value, warning, critical);
    if (s == CheckState::ok) continue;
    f.state = std::max(f.state, s);
    f.items.push_back(fmt::format("{} {:.1f}%", fig.name, fig.value));
  }
  return f;
}

// A threshold field of the performance data: the level as given, or nothing.
template <class T>
std::string level(const std::optional<T>& v) {
  return v ? fmt::format("{}", *v) : std::string();
}

std::string percentPerf(std::string_view label, const std::vector<Figure>& figures,
                        const std::optional<double>& warning, const std::optional<double>& critical) {
  double highest = 0;
  for (const Figure& f : figures) highest = std::max(highest, f.value);
  return fmt::format(" {}={:.1f}%;{};{};0;100", label, highest, level(warning), level(critical));
}

// The year a server wrote, in its own offset; Komari takes years below 2 for
// "no expiry".
std::int64_t writtenYear(const base::Timestamp& ts) {
  return base::civil(ts.instant, ts.offsetSeconds).year;
}

}  // namespace

CheckResult unknownCheck(std::string_view message) {
  return {CheckState::unknown, "KOMARI UNKNOWN - " + base::cleanControl(message)};
}

CheckResult evaluateCheck(const komari::Snapshot& snap, const CheckLimits& limits,
                          base::Time now) {
  std::int64_t online = 0;
  Finding offline{"offline", CheckState::ok, {}};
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
      offline.items.push_back(name);
    }
    const bool paid = node.Price >= 0;
    if (paid && node.ExpiredAt.valid && writtenYear(node.ExpiredAt.time) >= 2) {
      const base::Duration left = node.ExpiredAt.time.instant - now;
      expiring.push_back({left, name + " " + tui::state::expiryText(node, now)});
    }
  }
  const auto total = static_cast<std::int64_t>(snap.Nodes.size());
  const auto offlineCount = static_cast<std::int64_t>(offline.items.size());

  if (limits.offlineCritical && offlineCount >= *limits.offlineCritical) {
    offline.state = CheckState::critical;
  } else if (limits.offlineWarning && offlineCount >= *limits.offlineWarning) {
    offline.state = CheckState::warning;
  } else {
    offline.items.clear();
  }

  Finding expiry{"expiry", CheckState::ok, {}};
  std::stable_sort(expiring.begin(), expiring.end(),
                   [](const Expiry& a, const Expiry& b) { return a.left < b.left; });
  for (const Expiry& e : expiring) {
    CheckState s = CheckState::ok;
    if (limits.expiryCritical && e.left < *limits.expiryCritical) {
      s = CheckState::critical;
    } else if (limits.expiryWarning && e.left < *limits.expiryWarning) {
      s = CheckState::warning;
    }
    if (s == CheckState::ok) continue;
    expiry.state = std::max(expiry.state, s);
    expiry.items.push_back(e.item);
  }

  const Finding findings[] = {
      offline,
      percentFinding("cpu", cpu, limits.cpuWarning, limits.cpuCritical),
      percentFinding("ram", ram, limits.ramWarning, limits.ramCritical),
      percentFinding("disk", disk, limits.diskWarning, limits.diskCritical),
      expiry,
  };
  CheckResult out;
  out.state = CheckState::ok;
  std::string text = fmt::format("{}/{} online", online, total);
  for (const Finding& f : findings) {
    if (f.state == CheckState::ok) continue;
    out.state = std::max(out.state, f.state);
    text += fmt::format("; {}: ", f.label);
    for (std::size_t i = 0; i < f.items.size() && i < kMostNames; ++i) {
      if (i > 0) text += ", ";
      text += f.items[i];
    }
    if (f.items.size() > kMostNames) text += fmt::format(" and {} more", f.items.size() - kMostNames);
  }
  std::string perf = fmt::format("online={};;;0;{} offline={};{};{};0;{}", online, total,
                                 offlineCount, level(limits.offlineWarning),
                                 level(limits.offlineCritical), total);
  perf += percentPerf("cpu", cpu, limits.cpuWarning, limits.cpuCritical);
  perf += percentPerf("ram", ram, limits.ramWarning, limits.ramCritical);
  perf += percentPerf("disk", disk, limits.diskWarning, limits.diskCritical);
  out.line = fmt::format("KOMARI {} - {} | {}", stateName(out.state), text, perf);
  return out;
}

}  // namespace tarn::cli
