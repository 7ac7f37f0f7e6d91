#pragma once
// Choosing the release assets that fit this build, and telling whether the
// running version already is the release.

#include <span>
#include <string_view>

#include "base/result.hpp"
#include "update/release.hpp"

namespace tarn::update {

// The first asset named "tarn_*_<os>_<arch>.zip" (Windows) or
// "tarn_*_<os>_<arch>.tar.gz" (elsewhere) with a download URL. Fails with
// "release does not contain an asset for %s/%s".
base::Result<asset> selectArchiveAsset(std::span<const asset> assets, std::string_view os,
                                       std::string_view arch);

// The first asset named exactly `name` with a download URL. Fails with
// "release does not contain %s".
base::Result<asset> findAsset(std::span<const asset> assets, std::string_view name);

// `version` in lower case, trimmed, without one leading "v".
std::string normalizeVersion(std::string_view version);

// True when the running version `current` is the release `tag`. A build
// without a real version ("", "dev", "none") is never up to date.
bool sameVersion(std::string_view current, std::string_view tag);

}  // namespace tarn::update
