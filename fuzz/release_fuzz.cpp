// Gitea's release replies, and the choice of the archive among their assets.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "update/asset_choice.hpp"
#include "update/release.hpp"

using namespace tarn;

// Decodes the input as a release, then asks for an archive for each of six system and architecture
// pairs; a chosen asset must bear a name from the release's own list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto rel = update::decodeRelease(fuzz::asText(data, size));
  if (!rel) return 0;
  for (const auto* os : {"linux", "darwin", "windows"}) {
    for (const auto* arch : {"amd64", "arm64"}) {
      const auto chosen = update::selectArchiveAsset(rel->Assets, os, arch);
      // A fuzzed release may list no assets, so finding none is no failure.
      if (!chosen) continue;
      bool listed = false;
      // Compares by name, so duplicate names count as listed.
      for (const auto& a : rel->Assets) listed = listed || a.Name == chosen->Name;
      fuzz::check(listed, "chosen asset not in the release", chosen->Name);
    }
  }
  return 0;
}
