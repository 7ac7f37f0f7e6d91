#pragma once
// The program's entry: settings-path pre-pass, dispatch, settings resolution,
// flags, and the one-shot or dashboard path.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/process.hpp"
#include "base/result.hpp"
#include "config/config.hpp"
#include "komari/client.hpp"
#include "komari/node_view.hpp"
#include "komari/snapshot.hpp"

namespace tarn::cli {

// Runs the program with the process arguments, `closed` telling which
// standard streams were closed at start; returns the exit status. Standard
// output is flushed and checked before it returns.
int run(int argc, char** argv, const base::ClosedStreams& closed = {});

// The arguments with the "--config PATH" and "--config=PATH" forms removed,
// and the last path they named (empty when none).
struct ConfigArgSplit {
  std::vector<std::string> rest;
  std::string path;
};
ConfigArgSplit splitConfigArg(std::span<const std::string> args);

// Lays TARN_URL, TARN_API_KEY, TARN_INTERVAL, TARN_TIMEOUT, TARN_MODE and
// TARN_CA_FILE (when non-empty) over `cfg`, and switches ASCII and NoColor on when
// TARN_ASCII, NO_COLOR or TARN_NO_COLOR are true-like.
config::Config applyEnv(config::Config cfg);

// Checks the values of TARN_INTERVAL, TARN_TIMEOUT and TARN_MODE (when
// non-empty) as the settings file's are checked, with a message that names
// the variable: "invalid TARN_INTERVAL %q".
base::Status checkEnv();

// The settings every fetching command starts from: the file `settingsFile`
// names (see config::Path), or its defaults, with the environment laid over
// it, defaulted and validated.
struct Settings {
  config::Config cfg;
  std::string path;  // the settings file's path, the --config default
  base::Duration interval = 0;
  base::Duration timeout = 0;
};
base::Result<Settings> resolveSettings(const std::string& settingsFile = {});

// The sort setting checked against the server list's sort keys (which the
// settings do not know): "invalid config sort %q: use server, name, ...".
base::Status checkSortSetting(const config::Config& cfg);

// How the Komari site is reached beyond its URL and key: the CA bundle to
// trust and the extra headers an access proxy in front of it wants.
struct SiteAccess {
  std::string caFile;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The settings' ca_file and headers, TARN_HEADER ("Name: value") over them,
// then the --ca-file value (`caFile`, which defaults to the settings') and the
// --header lines, a later header replacing an earlier one of the same name.
base::Result<SiteAccess> siteAccess(const config::Config& cfg, const std::string& caFile,
                                    const std::vector<std::string>& headerFlags);

// A client for `url`; an error telling how to set the URL when it is blank.
base::Result<komari::Client> newClient(const std::string& url, const std::string& apiKey,
                                       base::Duration timeout, const SiteAccess& access = {});

// The filter and sort of the command line; an error naming the sort keys
// when `sort` is none of them (blank is the server's order).
base::Result<komari::ViewOptions> viewOptions(std::string_view filter, std::string_view sort,
                                              bool reverse);

// Writes one warning line to standard error when the client sends its API
// key over plain http to another machine.
void warnKeyOverPlainHTTP(const komari::Client& client);

// One snapshot, given up after `timeout`.
base::Result<komari::Snapshot> fetchOnce(const komari::Client& client, base::Duration timeout);

// Writes "tarn: <message>" to standard error, and "tarn: hint: <hint>" after
// it when the error has a hint, with control characters replaced as
// base::cleanControl does; returns the exit status 1.
int fatal(const base::Error& err);

// 0 for a good status; else writes its error as fatal does and returns 1.
int finish(const base::Status& status);

// Writes the fatal line, an empty line and the general help to standard
// error; returns the exit status 1.
int usageError(const base::Error& err);

}  // namespace tarn::cli
