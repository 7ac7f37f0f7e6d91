#pragma once
// `tarn check`: a check in the monitoring-plugin conventions (Nagios, Icinga,
// Naemon and the rest): one line of output, "KOMARI <STATE> - <text> | <perf
// data>", and the exit status 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/time.hpp"
#include "komari/snapshot.hpp"

namespace tarn::cli {

// The states in the plug-in order; each one's value is its exit status.
enum class CheckState { ok = 0, warning = 1, critical = 2, unknown = 3 };

// The levels at which a state is reached; absent means never.
struct CheckLimits {
  std::optional<std::int64_t> offlineWarning = 1;  // offline visible servers
  std::optional<std::int64_t> offlineCritical{};
  std::optional<double> cpuWarning{};  // percent used on any online server
  std::optional<double> cpuCritical{};
  std::optional<double> ramWarning{};
  std::optional<double> ramCritical{};
  std::optional<double> diskWarning{};
  std::optional<double> diskCritical{};
  std::optional<base::Duration> expiryWarning{};  // time left of a paid server's period
  std::optional<base::Duration> expiryCritical{};
};

struct CheckResult {
  CheckState state = CheckState::unknown;
  std::string line;  // the whole output line, without its line feed
};

// The check of `snap` against `limits` at `now`: the state, the servers and
// figures that reached it (at most five names a kind, then "and N more") and
// the performance data.
CheckResult evaluateCheck(const komari::Snapshot& snap, const CheckLimits& limits,
                          base::Time now);

// The UNKNOWN line for a failure: "KOMARI UNKNOWN - " and the message.
CheckResult unknownCheck(std::string_view message);

// `tarn check [flags]`: prints one line on standard output (the help for
// -h) and returns the exit status.
int runCheck(std::span<const std::string> args);

// The help text of `tarn check`; also its usage action.
void printCheckHelp(std::FILE* out = stdout);

}  // namespace tarn::cli
