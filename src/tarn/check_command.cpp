// The `check` subcommand: its flags, its help and its one line of output.
#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "komari/node_view.hpp"
#include "config/duration.hpp"
#include "tarn/check.hpp"
#include "tarn/cli.hpp"
#include "tarn/flags.hpp"
#include "tarn/output.hpp"

namespace tarn::cli {
namespace {

// The check's flags as given, before they are read as levels.
struct CheckFlags {
  std::string url;
  std::string apiKey;
  base::Duration timeout = 0;
  std::string config;  // handled by the pre-pass; accepted here so that it parses
  std::string filter;
  std::string caFile;
  std::vector<std::string> headers;  // "Name: value", in the order given
  std::string offlineWarning;
  std::string offlineCritical;
  std::string cpuWarning;
  std::string cpuCritical;
  std::string ramWarning;
  std::string ramCritical;
  std::string diskWarning;
  std::string diskCritical;
  std::string expiryWarning;
  std::string expiryCritical;
};

base::Error badValue(std::string_view flag, std::string_view value, std::string_view want) {
  return base::Error(fmt::format("invalid value {} for flag -{}: {}", base::quote(value), flag, want));
}

// An empty text leaves the level unset.
base::Result<std::optional<std::int64_t>> count(std::string_view flag, std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) {
    return std::unexpected(badValue(flag, text, "want a whole number of servers, 1 or more"));
  }
  return n;
}

base::Result<std::optional<double>> percent(std::string_view flag, std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod, not from_chars: not every standard library reads floating point
  // with the latter. Its extras (blanks, signs, hex, "inf") are refused first.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
  const std::string copy(text);
  char* end = nullptr;
  const double p = plain ? std::strtod(copy.c_str(), &end) : -1;
  if (!plain || end != copy.c_str() + copy.size() || p > 100) {
    return std::unexpected(badValue(flag, text, "want a percentage from 0 to 100"));
  }
  return p;
}

// A duration text, with days ("7d", "1d12h") allowed in front, as billing
// periods are counted in days.
base::Result<std::optional<base::Duration>> period(std::string_view flag, std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto bad = [&] {
    return std::unexpected(badValue(flag, text, "want a duration such as 7d, 36h or 1d12h"));
  };
  std::int64_t days = 0;
  std::string_view rest = text;
  if (const auto d = text.find('d'); d != std::string_view::npos) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + d, days);
    constexpr std::int64_t kMostDays = 100 * 366;  // keeps the nanoseconds in range
    if (ec != std::errc() || end != text.data() + d || days < 0 || days > kMostDays) return bad();
    rest = text.substr(d + 1);
  }
  base::Duration left = 0;
  if (!rest.empty()) {
    const auto parsed = config::parseDuration(rest);
    if (!parsed || *parsed < 0 || rest.front() == '-' || rest.front() == '+') return bad();
    left = *parsed;
  }
  const base::Duration total = days * 24 * base::kHour + left;
  if (total <= 0) return bad();
  return total;
}

template <class T, class Parse>
base::Status readLevel(std::optional<T>& into, std::string_view flag, const std::string& text,
                  Parse parse) {
  auto got = parse(flag, text);
  if (!got) return base::fail(std::move(got.error()));
  into = *got;
  return {};
}

base::Result<CheckLimits> limitsOf(const CheckFlags& f) {
  CheckLimits l;
  const base::Status results[] = {
      readLevel(l.offlineWarning, "offline-warning", f.offlineWarning, count),
      readLevel(l.offlineCritical, "offline-critical", f.offlineCritical, count),
      readLevel(l.cpuWarning, "cpu-warning", f.cpuWarning, percent),
      readLevel(l.cpuCritical, "cpu-critical", f.cpuCritical, percent),
      readLevel(l.ramWarning, "ram-warning", f.ramWarning, percent),
      readLevel(l.ramCritical, "ram-critical", f.ramCritical, percent),
      readLevel(l.diskWarning, "disk-warning", f.diskWarning, percent),
      readLevel(l.diskCritical, "disk-critical", f.diskCritical, percent),
      readLevel(l.expiryWarning, "expiry-warning", f.expiryWarning, period),
      readLevel(l.expiryCritical, "expiry-critical", f.expiryCritical, period),
  };
  for (const base::Status& s : results) {
    if (!s) return base::fail(s.error());
  }
  return l;
}

// A line the monitoring system never got is no state at all: UNKNOWN, with
// the write error on standard error.
int emit(const CheckResult& r) {
  if (auto written = writeText(stdout, r.line + "\n"); !written) {
    fatal(written.error());
    return static_cast<int>(CheckState::unknown);
  }
  return static_cast<int>(r.state);
}

}  // namespace

void printCheckHelp(std::FILE* out) {
  constexpr std::string_view text =
      "tarn check - check the Komari servers for a monitoring system\n"
      "\n"
      "Usage:\n"
      "  tarn check [flags]\n"
      "\n"
      "Prints one line, \"KOMARI <STATE> - <summary> | <performance data>\", and exits\n"
      "with 0 OK, 1 WARNING, 2 CRITICAL or 3 UNKNOWN (the server could not be read,\n"
      "or a flag is wrong).\n"
      "\n"
      "Flags:\n"
      "  --offline-warning N    WARNING when N or more servers are offline (default 1)\n"
      "  --offline-critical N   CRITICAL when N or more servers are offline\n"
      "  --cpu-warning P        WARNING when an online server's CPU use reaches P percent\n"
      "  --cpu-critical P       CRITICAL when an online server's CPU use reaches P percent\n"
      "  --ram-warning P        WARNING when an online server's memory use reaches P percent\n"
      "  --ram-critical P       CRITICAL when an online server's memory use reaches P percent\n"
      "  --disk-warning P       WARNING when an online server's disk use reaches P percent\n"
      "  --disk-critical P      CRITICAL when an online server's disk use reaches P percent\n"
      "  --expiry-warning D     WARNING when a paid server expires within D, for example 14d\n"
      "  --expiry-critical D    CRITICAL when a paid server expires within D\n"
      "  --url URL              Komari base URL\n"
      "  --api-key KEY          Komari API key, sent as a Bearer token\n"
      "  --timeout 10s          HTTP timeout\n"
      "  --filter TEXT          check only the servers that match TEXT\n"
      "  --config PATH          config file path\n"
      "  --ca-file PATH         trust the certificate authorities in this PEM file\n"
      "  --header 'N: V'        add a header to every request to the site (repeatable)\n"
      "\n"
      "Examples:\n"
      "  tarn check --url https://komari.example.com\n"
      "  tarn check --offline-critical 3 --cpu-warning 90 --disk-critical 95\n"
      "  tarn check --expiry-warning 14d --expiry-critical 3d\n";
  fmt::print(out, "{}", text);
}

int runCheck(std::span<const std::string> args) {
  // A broken settings file is reported after the flags, so that -h still works.
  const auto settings = resolveSettings();
  const Settings fallback;
  const Settings& s = settings ? *settings : fallback;

  CheckFlags f;
  FlagSet flags("tarn check");
  flags.textFlag("url", &f.url, s.cfg.URL, "Komari base URL");
  flags.textFlag("api-key", &f.apiKey, s.cfg.APIKey, "Komari API key");
  flags.durationFlag("timeout", &f.timeout, s.timeout, "HTTP timeout");
  flags.textFlag("config", &f.config, s.path, "config file path");
  flags.textFlag("filter", &f.filter, s.cfg.Filter, "check only the servers that match");
  flags.textFlag("ca-file", &f.caFile, s.cfg.CAFile, "PEM bundle of certificate authorities");
  flags.listFlag("header", &f.headers, "extra `Name: value` header for every request");
  flags.textFlag("offline-warning", &f.offlineWarning, "1", "offline servers for WARNING");
  flags.textFlag("offline-critical", &f.offlineCritical, "", "offline servers for CRITICAL");
  flags.textFlag("cpu-warning", &f.cpuWarning, "", "CPU percent for WARNING");
  flags.textFlag("cpu-critical", &f.cpuCritical, "", "CPU percent for CRITICAL");
  flags.textFlag("ram-warning", &f.ramWarning, "", "memory percent for WARNING");
  flags.textFlag("ram-critical", &f.ramCritical, "", "memory percent for CRITICAL");
  flags.textFlag("disk-warning", &f.diskWarning, "", "disk percent for WARNING");
  flags.textFlag("disk-critical", &f.diskCritical, "", "disk percent for CRITICAL");
  flags.textFlag("expiry-warning", &f.expiryWarning, "", "time left for WARNING");
  flags.textFlag("expiry-critical", &f.expiryCritical, "", "time left for CRITICAL");
  flags.setUsage(printCheckHelp);
  std::string flagError;
  flags.setErrorAction([&flagError](const std::string& message) { flagError = message; });
  switch (flags.parse(args)) {
    case ParseOutcome::help:
      return 0;
    case ParseOutcome::error:
      return emit(unknownCheck(flagError));
    case ParseOutcome::ok:
      break;
  }
  if (!flags.args().empty()) {
    return emit(unknownCheck("unexpected argument " + base::quote(flags.args().front())));
  }
  if (!settings) return emit(unknownCheck(settings.error().message));
  const auto limits = limitsOf(f);
  if (!limits) return emit(unknownCheck(limits.error().message));

  const auto access = siteAccess(s.cfg, f.caFile, f.headers);
  if (!access) return emit(unknownCheck(access.error().message));
  auto client = newClient(f.url, f.apiKey, f.timeout, *access);
  if (!client) return emit(unknownCheck(client.error().message));
  const auto view = viewOptions(f.filter, "", false);
  if (!view) return emit(unknownCheck(view.error().message));
  auto fetched = fetchOnce(*client, f.timeout);
  if (!fetched) return emit(unknownCheck(fetched.error().message));
  const komari::Snapshot snap = komari::applyView(std::move(*fetched), *view);
  return emit(evaluateCheck(snap, *limits, base::now()));
}

}  // namespace tarn::cli
