// The release's checksum list: the archive name, a NUL, then the list.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "update/checksum.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(fuzz::asText(data, size), 2);
  if (parts.size() < 2) return 0;
  const auto digest = update::parseChecksum(parts[1], parts[0]);
  if (!digest) return 0;
  for (const char c : *digest) {
    fuzz::check(!(c >= 'A' && c <= 'Z'), "digest not in lower case", *digest);
  }
  return 0;
}
