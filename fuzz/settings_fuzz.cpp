// The settings file: any text may be refused, none may crash, and what is
// read writes back to a file that reads the same.
#include <cstddef>
#include <cstdint>

#include "config/config.hpp"
#include "fuzz_check.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto cfg = config::decode(fuzz::asText(data, size), config::Defaults());
  if (!cfg) return 0;
  (void)cfg->Validate();
  const std::string written = config::encode(*cfg);
  const auto again = config::decode(written, config::Defaults());
  fuzz::check(again.has_value() && *again == *cfg, "settings do not read back", written);
  return 0;
}
