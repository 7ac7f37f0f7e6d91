#pragma once
// `tarn update`: replaces the program with a release from a Gitea server.

#include <cstdio>
#include <string_view>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::update {

// The repository API URL used when none is given (a build setting).
extern const char* const kDefaultAPIURL;

// How long the lookup, the downloads and reading the archive may take
// together when no time-out is given.
inline constexpr base::Duration kDefaultTimeout = 60 * base::kSecond;

// Looks up the latest release (or `tag`) under `apiURL`, and unless the
// running `currentVersion` already is that release, or the latest release
// is older than it (without a `tag`), chooses this platform's archive and the
// checksum list. With `checkOnly` it reports what it found;
// otherwise it downloads, verifies and installs the release. An empty
// `apiURL` means kDefaultAPIURL, a `timeout` of zero or less 60 seconds, a
// null `out` standard output; progress lines go to `out`, failures are
// returned. `caFile` names a PEM bundle trusted instead of the system's
// certificates (empty: see net::trustSettings). `executable` is the program
// replaced, empty for the running one (executablePath). An install holds
// UpdateLock on it from the start, so that a second run fails at once with
// "another tarn update is running".
base::Status Run(const base::Context& ctx, std::string_view apiURL,
                 std::string_view currentVersion, std::string_view tag, bool checkOnly,
                 base::Duration timeout, std::FILE* out, std::string_view caFile = {},
                 std::string_view executable = {});

}  // namespace tarn::update
