// The `check` subcommand: its flags, its help and its one line of output.
#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "config/duration.hpp"
#include "komari/node_view.hpp"
#include "tarn/check.hpp"
#include "tarn/cli.hpp"
#include "tarn/flag_table.hpp"
#include "tarn/flags.hpp"
#include "tarn/output.hpp"

namespace tarn::cli {
namespace {

base::Error badValue(std::string_view flag, std::string_view value, std::string_view want) {
  return base::Error(fmt::format("invalid value {} for flag -{}: {}", base::quote(value), flag, want));
}

// A threshold in the range syntax; an empty text leaves it unset.
base::Result<std::optional<ThresholdRange>> range(std::string_view flag, std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto r = parseThresholdRange(text);
  if (!r) return std::unexpected(badValue(flag, text, r.error().message));
  return std::move(*r);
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

// The flag's text read into `into` by `parse`, with an error that names the flag.
template <class T, class Parse>
base::Status readLevel(std::optional<T>& into, const Flags& f, std::string Flags::*field,
                       Parse parse) {
  auto got = parse(flagName(field), f.*field);
  if (!got) return base::fail(std::move(got.error()));
  into = std::move(*got);
  return {};
}

base::Result<CheckLimits> limitsOf(const Flags& f) {
  CheckLimits l;
  const base::Status results[] = {
      readLevel(l.offline.warning, f, &Flags::offlineWarning, range),
      readLevel(l.offline.critical, f, &Flags::offlineCritical, range),
      readLevel(l.cpu.warning, f, &Flags::cpuWarning, range),
      readLevel(l.cpu.critical, f, &Flags::cpuCritical, range),
      readLevel(l.ram.warning, f, &Flags::ramWarning, range),
      readLevel(l.ram.critical, f, &Flags::ramCritical, range),
      readLevel(l.disk.warning, f, &Flags::diskWarning, range),
      readLevel(l.disk.critical, f, &Flags::diskCritical, range),
      readLevel(l.expiryWarning, f, &Flags::expiryWarning, period),
      readLevel(l.expiryCritical, f, &Flags::expiryCritical, period),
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
  constexpr std::string_view head =
      "tarn check - check the Komari servers for a monitoring system\n"
      "\n"
      "Usage:\n"
      "  tarn check [flags]\n"
      "\n"
      "Prints one line, \"KOMARI <STATE> - <summary> | <performance data>\", and exits\n"
      "with 0 OK, 1 WARNING, 2 CRITICAL or 3 UNKNOWN (the server could not be read,\n"
      "a flag is wrong, or there is no server to check).\n"
      "\n"
      "Flags:\n";
  constexpr std::string_view tail =
      "\n"
      "Ranges follow the monitoring-plugins rules: N is 0 to N, N: is N or more, ~:N\n"
      "is N or less, M:N is M to N, ends included. A figure outside the range reaches\n"
      "the state; with @ in front (@M:N), a figure inside it does.\n"
      "\n"
      "Examples:\n"
      "  tarn check --url https://komari.example.com\n"
      "  tarn check --offline-critical 2 --cpu-warning 90 --disk-critical 95\n"
      "  tarn check --offline-warning 1 --offline-critical 3 --ram-warning 10:90\n"
      "  tarn check --expiry-warning 14d --expiry-critical 3d\n";
  fmt::print(out, "{}{}{}", head, flagHelpLines(Parser::check, 21), tail);
}

namespace {

int check(const Invocation& in, std::span<const std::string> args) {
  // A broken settings file is reported after the flags, so that -h still works.
  const auto settings = resolveSettings(in.settingsFile);
  const Settings fallback;
  const Settings& s = settings ? *settings : fallback;

  Flags f;
  FlagSet flags = flagParser(Parser::check, f, s.cfg);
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
  warnKeyOverPlainHTTP(*client);
  const auto view = viewOptions(f.filter, "", false);
  if (!view) return emit(unknownCheck(view.error().message));
  auto fetched = fetchOnce(*client, f.timeout);
  if (!fetched) return emit(unknownCheck(fetched.error().message));
  // Nothing to check is no good news: the site lost its servers, or the
  // filter is wrong.
  if (fetched->Nodes.empty()) return emit(unknownCheck("no servers"));
  const komari::Snapshot snap = komari::applyView(std::move(*fetched), *view);
  if (snap.Nodes.empty()) return emit(unknownCheck("no servers match the filter"));
  return emit(evaluateCheck(snap, *limits, base::now()));
}

}  // namespace

int runCheck(const Invocation& in, std::span<const std::string> args) {
  // A fleet too big for the memory left is a check that could not be made,
  // said on the one line the monitoring system reads.
  try {
    return check(in, args);
  } catch (const std::bad_alloc&) {
    return emit(unknownCheck(base::outOfMemoryError().message));
  }
}

}  // namespace tarn::cli
