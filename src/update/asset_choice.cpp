/*
 * Picks a release asset by platform or by exact name, and compares two version texts. Both lookups
 * scan the list in order, pass over entries without a download URL and return a copy of the first
 * fit, or an error naming what was sought. Versions are compared as normalised text, with no
 * ordering.
 */
#include "update/asset_choice.hpp"

#include <fmt/format.h>

#include <string>

#include "base/text.hpp"

namespace tarn::update {

base::Result<asset> selectArchiveAsset(std::span<const asset> assets, std::string_view os,
                                       std::string_view arch) {
  // For linux and arm this is "_linux_arm.tar.gz", which the end of
  // "tarn_0.2.0_linux_arm64.tar.gz" cannot match.
  const std::string suffix =
      fmt::format("_{}_{}{}", os, arch, os == "windows" ? ".zip" : ".tar.gz");
  for (const auto& a : assets) {
    if (a.Name.starts_with("tarn_") && a.Name.ends_with(suffix) && !a.BrowserDownloadURL.empty()) {
      return a;
    }
  }
  return base::fail(fmt::format("release does not contain an asset for {}/{}", os, arch));
}

base::Result<asset> findAsset(std::span<const asset> assets, std::string_view name) {
  for (const auto& a : assets) {
    if (a.Name == name && !a.BrowserDownloadURL.empty()) return a;
  }
  return base::fail(fmt::format("release does not contain {}", name));
}

std::string normalizeVersion(std::string_view version) {
  // Lower-casing first lets a capital "V" prefix go as well.
  const std::string lower = base::toLowerAscii(version);
  std::string_view v = base::trimSpace(lower);
  if (v.starts_with('v')) v.remove_prefix(1);
  // `v` points into the local `lower`, so the result has to be a copy.
  return std::string(v);
}

bool sameVersion(std::string_view current, std::string_view tag) {
  const std::string have = normalizeVersion(current);
  if (have.empty() || have == "dev" || have == "none") return false;
  return have == normalizeVersion(tag);
}

}  // namespace tarn::update
