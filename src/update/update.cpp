#include "update/update.hpp"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/text.hpp"
#include "net/tls.hpp"
#include "update/archive.hpp"
#include "update/asset_choice.hpp"
#include "update/checksum.hpp"
#include "update/download.hpp"
#include "update/http_client.hpp"
#include "update/install.hpp"
#include "update/platform.hpp"
#include "update/release.hpp"
#include "update/update_lock.hpp"
#include "update/version.hpp"

#ifndef TARN_DEFAULT_UPDATE_API_URL
#error "the build must define TARN_DEFAULT_UPDATE_API_URL"
#endif

namespace tarn::update {

const char* const kDefaultAPIURL = TARN_DEFAULT_UPDATE_API_URL;

namespace {

// Ends the run's context on every way out of Run.
struct CancelOnExit {
  base::Context ctx;
  ~CancelOnExit() { ctx.cancel(); }
};

}  // namespace

base::Status Run(const base::Context& parent, std::string_view apiURL,
                 std::string_view currentVersion, std::string_view tag, bool checkOnly,
                 base::Duration timeout, std::FILE* out, std::string_view caFile,
                 std::string_view executable) {
  if (apiURL.empty()) apiURL = kDefaultAPIURL;
  if (timeout <= 0) timeout = kDefaultTimeout;
  if (out == nullptr) out = stdout;

  // An install takes the lock before anything else, so that a second run
  // stops before it asks or downloads anything; a check changes nothing and
  // takes none.
  std::string target(executable);
  std::optional<UpdateLock> lock;
  if (!checkOnly) {
    if (target.empty()) {
      auto exe = executablePath();
      if (!exe) return base::fail(std::move(exe.error()));
      target = std::move(*exe);
    }
    auto locked = UpdateLock::acquire(target);
    if (!locked) return base::fail(std::move(locked.error()));
    lock.emplace(std::move(*locked));
  }

  // One deadline bounds the lookup, both downloads and reading the archive
  // together.
  const CancelOnExit scope{base::Context::withTimeout(parent, base::clockDuration(timeout))};
  const base::Context& ctx = scope.ctx;
  auto trusted = net::trustSettings(caFile);
  if (!trusted) return base::fail(std::move(trusted.error()));
  // Once the lookup goes over https, so does every later step: a plain http
  // asset or redirect would let anyone on the path swap the archive and its
  // checksum list together.
  const HTTPClient client(timeout, credentialsFor(apiURL), std::move(*trusted), isHTTPS(apiURL));

  auto rel = fetchRelease(ctx, client, apiURL, tag);
  if (!rel) return base::fail(std::move(rel.error()));
  if (rel->TagName.empty()) return base::fail("release response does not include a tag name");
  // The tag is the release server's text: control sequences in it must not
  // reach the terminal (a clipboard write, a cleared screen).
  const std::string latest = base::cleanControl(base::trimSpace(rel->TagName));
  if (sameVersion(currentVersion, rel->TagName)) {
    fmt::print(out, "tarn is already up to date ({})\n", latest);
    return {};
  }
  // The latest release may be older than this program (a release taken
  // back, a server replaced by an older copy): going back takes a --tag.
  if (tag.empty() && olderRelease(currentVersion, rel->TagName)) {
    fmt::print(out, "the latest release ({}) is older than tarn {}: not installed (--tag {} installs it)\n",
               latest, currentVersion, latest);
    return {};
  }

  auto archive = selectArchiveAsset(rel->Assets, kOS, kArch);
  if (!archive) return base::fail(std::move(archive.error()));
  auto checksums = findAsset(rel->Assets, "checksums.txt");
  if (!checksums) return base::fail(std::move(checksums.error()));

  fmt::print(out, "latest:  {}\n", latest);
  fmt::print(out, "current: {}\n", currentVersion);
  if (checkOnly) {
    fmt::print(out, "update available: {}\n", base::cleanControl(archive->Name));
    return {};
  }

  auto list = downloadBytes(ctx, client, checksums->BrowserDownloadURL);
  if (!list) return base::fail(base::wrap("download checksums", std::move(list.error())));
  const auto expected = parseChecksum(*list, archive->Name);
  if (!expected) return base::fail(expected.error());

  // The temporary archive is removed when `file` goes, whatever happens next.
  auto file = downloadFile(ctx, client, archive->BrowserDownloadURL);
  if (!file) {
    return base::fail(base::wrap(fmt::format("download {}", archive->Name), std::move(file.error())));
  }
  if (auto verified = verifyChecksum(file->path(), archive->Name, *expected); !verified) return verified;
  // The deadline bounds the extraction too: an archive can hold gigabytes of
  // zeros before the program.
  auto binary = extractBinary(ctx, file->path(), archive->Name);
  if (!binary) return base::fail(std::move(binary.error()));
  if (auto installed = installBinaryAt(target, binary->bytes, binary->mode, out); !installed) {
    return installed;
  }
  fmt::print(out, "updated tarn to {}\n", latest);
  return {};
}

}  // namespace tarn::update
