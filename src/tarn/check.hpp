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
#include "tarn/check_range.hpp"
#include "tarn/command_table.hpp"

namespace tarn::cli {

// The levels at which a state is reached, in the monitoring-plugins range
// syntax; an absent threshold is never reached.
struct CheckLimits {
  // Offline visible servers; by default any offline server warns.
  Thresholds offline{.warning = ThresholdRange{.text = "0"}};
  Thresholds cpu{};  // percent used, of each online server
  Thresholds ram{};
  Thresholds disk{};
  // A paid server expiring within this time (or expired).
  std::optional<base::Duration> expiryWarning{};
  std::optional<base::Duration> expiryCritical{};
};

struct CheckResult {
  CheckState state = CheckState::unknown;
  std::string line;  // the whole output line, without its line feed
};

// The check of `snap` against `limits` at `now`: the state, the servers and
// figures that reached it (at most five names a kind, then "and N more") and
// the performance data. Each figure is rated as printed, so that a reader of
// the performance data reaches the same state. No servers at all is UNKNOWN.
CheckResult evaluateCheck(const komari::Snapshot& snap, const CheckLimits& limits,
                          base::Time now);

// The UNKNOWN line for a failure: "KOMARI UNKNOWN - " and the message.
CheckResult unknownCheck(std::string_view message);

// `tarn check [flags]`: prints one line on standard output (the help for
// -h) and returns the exit status.
int runCheck(const Invocation& in, std::span<const std::string> args);

// The help text of `tarn check`; also its usage action.
void printCheckHelp(std::FILE* out = stdout);

}  // namespace tarn::cli
