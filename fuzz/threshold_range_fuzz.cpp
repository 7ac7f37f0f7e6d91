// Threshold ranges of `tarn check` (its flags): any text may be refused, none
// may crash; an accepted range keeps its text, reads the same again, and
// counts its ends as inside, as the monitoring-plugins rules do.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "tarn/check_range.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto r = cli::parseThresholdRange(text);
  if (!r) return 0;
  fuzz::check(r->text == text, "the range does not keep its text", text);
  const auto again = cli::parseThresholdRange(r->text);
  fuzz::check(again && again->start == r->start && again->end == r->end &&
                  again->inside == r->inside && again->decimals == r->decimals,
              "the range does not read the same again", text);
  if (!r->fromMinusInfinity && !r->toInfinity) {
    fuzz::check(r->start <= r->end, "the start is above the end", text);
  }
  if (!r->fromMinusInfinity) {
    fuzz::check(r->alerts(r->start) == r->inside, "the start is not inside", text);
  }
  if (!r->toInfinity) {
    fuzz::check(r->alerts(r->end) == r->inside, "the end is not inside", text);
  }
  return 0;
}
