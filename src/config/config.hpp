#pragma once
// The persistent settings: the record, its JSON file in the user's
// configuration directory (or at TARN_CONFIG), defaults, validation and the
// keys that `tarn config set` knows.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::config {

inline constexpr std::string_view kDefaultInterval = "5s";
inline constexpr std::string_view kDefaultTimeout = "10s";
inline constexpr std::string_view kDefaultMode = "sheet";
inline constexpr std::string_view kDefaultSort = "server";

// The settings record. Durations are kept as text and converted on demand.
struct Config {
  std::string URL;       // Komari base URL
  std::string APIKey;    // sent as a Bearer token; left out of the file when empty
  std::string Interval;  // dashboard refresh interval, a duration text
  std::string Timeout;   // HTTP timeout, a duration text
  std::string Mode;      // "sheet" or "line"
  bool ASCII = false;    // ASCII-only rendering
  bool NoColor = false;  // no colour and no inverse video
  std::string Filter;    // the dashboard's server filter at start
  std::string Sort;      // the sort key at start; blank for the server's order
  bool SortReverse = false;
  bool Mouse = false;    // mouse reporting in the dashboard
  std::string CAFile{};  // PEM bundle trusted instead of the system's; left out when empty
  // Extra headers for every request to the Komari site (an access proxy's
  // credentials), name to value; left out of the file when empty.
  std::map<std::string, std::string> Headers{};

  // The record with a blank interval, timeout or mode replaced by its default.
  Config WithDefaults() const;
  // Checks interval, timeout and mode, in that order.
  base::Status Validate() const;
  // The interval as nanoseconds; it must parse and be greater than zero.
  base::Result<base::Duration> IntervalDuration() const;
  // The timeout as nanoseconds; it must parse and be greater than zero.
  base::Result<base::Duration> TimeoutDuration() const;

  friend bool operator==(const Config&, const Config&) = default;
};

// A duration setting's text read as nanoseconds: it must parse and be
// greater than zero, else "invalid <what> %q" (`what` names the source, such
// as "config interval" or "TARN_INTERVAL").
base::Result<base::Duration> positiveDuration(std::string_view text, std::string_view what);
// A mode text checked: exactly "sheet" or "line", else
// "invalid <what> %q: use sheet or line".
base::Status checkMode(std::string_view text, std::string_view what);

// The shortest refresh interval: one second. A shorter one, such as a typo of
// 1ms, would send the Komari server thousands of requests a second.
inline constexpr base::Duration kMinInterval = base::kSecond;
// The dashboard's refresh interval for a requested one: zero or less gives
// the 5-second default, above zero and below a second gives one second.
base::Duration refreshInterval(base::Duration requested);

// The built-in defaults: interval 5s, timeout 10s, mode sheet, all else empty.
Config Defaults();

// The settings-file path: the file `named` names (--config), else the one
// TARN_CONFIG names, trimmed and "~" expanded, else
// <user config dir>/tarn/config.json. Without a user config directory the
// error's hint tells how to name a file. Load, Save and Edit take `named`
// alike.
base::Result<std::string> Path(std::string_view named = {});

// What Load found. `path` is empty only when Path failed.
struct LoadResult {
  Config config;
  std::string path;
  base::Status status;
};

// Reads the settings file over the defaults; a missing file gives the
// defaults, and so does a missing user config directory when no file is
// named (then `path` is empty and the status is good). Save and Edit still
// need the path.
LoadResult Load(std::string_view named = {});

// Validates and writes the record; returns the path written.
base::Result<std::string> Save(const Config& cfg, std::string_view named = {});

// Reads the settings file, lets `change` make the new record from what was
// read (or refuse with an error), and saves that, all under the lock on a
// lock file beside it, so that two edits at once both land. Returns the path
// written.
base::Result<std::string> Edit(
    std::string_view named,
    const std::function<base::Result<Config>(const LoadResult& loaded)>& change);
inline base::Result<std::string> Edit(
    const std::function<base::Result<Config>(const LoadResult& loaded)>& change) {
  return Edit({}, change);
}

// Changes one setting by its `tarn config set` key and returns the defaulted,
// validated record.
base::Result<Config> Set(const Config& cfg, std::string_view key, std::string_view value);

// Go's boolean syntax (1, t, T, TRUE, true, True and the false forms),
// matched exactly; absent for anything else.
std::optional<bool> parseBoolSyntax(std::string_view s);

// parseBoolSyntax, then on/yes/off/no in any letter case; else
// "invalid bool %q".
base::Result<bool> parseBool(std::string_view s);

// Expands "~" and a leading "~/" to the home directory; other text unchanged.
base::Result<std::string> expandHome(std::string_view path);

// The record in the file format: two-blank indentation, members in field
// order, "api_key", "ca_file" and "headers" left out when empty, <, > and &
// escaped. No final line end.
std::string encode(const Config& cfg);

// Lays the JSON object in `json` over `base`; keys match fields ignoring
// case, unknown keys are ignored and null leaves the field as it is. Returns
// the JSON reader's message on failure.
base::Result<Config> decode(std::string_view json, Config base);

}  // namespace tarn::config
