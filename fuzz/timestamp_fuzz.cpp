// Date-time texts of Komari replies: any text may be refused, none may crash
// or overflow, only whole texts are accepted, and what is accepted prints as
// a text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "komari/timestamp.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::asText(data, size);
  const auto parsed = komari::parseTimestamp(text);
  if (!parsed) return 0;
  // A zone is written as hh:mm.
  fuzz::check(parsed->offsetSeconds > -100 * 3600 && parsed->offsetSeconds < 100 * 3600,
              "offset beyond hh:mm", text);
  // The text ends with its zone, so nothing may follow it.
  fuzz::check(!komari::parseTimestamp(std::string(text) + "x"), "trailing text accepted", text);
  const std::string shown = komari::formatTimestamp(*parsed);
  fuzz::check(komari::parseTimestamp(shown) == parsed, "formatTimestamp does not read back",
              std::string(text) + " -> " + shown);
  return 0;
}
