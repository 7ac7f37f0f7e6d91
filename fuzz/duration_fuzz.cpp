// Duration texts (flags, TARN_* variables, the settings file): any text may
// be refused, none may crash, and every accepted value reads back from its
// canonical text.
#include <cstddef>
#include <cstdint>

#include "config/duration.hpp"
#include "fuzz_check.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = config::parseDuration(fuzz::asText(data, size));
  if (!parsed) return 0;
  const std::string shown = config::formatDuration(*parsed);
  const auto again = config::parseDuration(shown);
  fuzz::check(again.has_value() && *again == *parsed, "formatDuration does not read back", shown);
  return 0;
}
