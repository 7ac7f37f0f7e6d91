// Text measured in columns: what each function promises about the width of
// its result, for any text (escape sequences, invalid UTF-8, wide and
// combining characters) and any width.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "tui/draw/text.hpp"

using namespace tarn;
using namespace tarn::tui::draw;

namespace {

// False when some "\x1b[" is not a sequence of the measuring pattern yet a
// letter follows it later: clipping copies such a run up to the letter as one
// sequence, while measuring counts its bytes, so only then may a clipped line
// come out wider than asked (tarn's own rows hold pattern sequences only).
bool onlyPatternSequences(std::string_view s) {
  for (auto p = s.find("\x1b["); p != std::string_view::npos; p = s.find("\x1b[", p + 1)) {
    if (ansiSequenceLength(s, p) > 0) continue;
    for (std::size_t k = p + 2; k < s.size(); ++k) {
      if ((s[k] >= 'A' && s[k] <= 'Z') || (s[k] >= 'a' && s[k] <= 'z')) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int width = in.ConsumeIntegralInRange(-2, 160);
  const int start = in.ConsumeIntegralInRange(-2, 200);
  const Marquee marquee{in.ConsumeIntegralInRange(0, 1'000'000), in.ConsumeBool()};
  const std::string s = in.ConsumeRemainingBytesAsString();
  const int columns = std::max(width, 0);
  // What a failed check shows: the width, then the text.
  const std::string shown = "width " + std::to_string(width) + ": " + s;

  const int measured = displayWidth(s);
  fuzz::check(measured >= 0, "negative width", shown);
  fuzz::check(displayWidth(stripANSI(s)) <= measured, "stripping escapes added columns", shown);

  const bool exact = onlyPatternSequences(s);
  const std::string clean = cleanLine(s, width);
  fuzz::check(clean.find_first_of("\r\n") == std::string::npos, "cleanLine kept a line break", shown);
  if (exact) {
    fuzz::check(displayWidth(clean) <= columns, "cleanLine wider than asked", shown + " -> " + clean);
    fuzz::check(displayWidth(cleanLineANSI(s, width)) <= columns, "cleanLineANSI wider than asked",
                shown);
    fuzz::check(displayWidth(padRight(s, width)) == columns, "padRight not exactly as wide as asked",
                shown);
  }
  fuzz::check(displayWidth(padColumns(s, width)) >= std::min(columns, measured),
              "padColumns narrower than asked", shown);

  const std::string fitted = fitLine(s, width, marquee);
  fuzz::check(!exact || displayWidth(fitted) == columns, "fitLine not exactly as wide as asked",
              shown + " -> " + fitted);
  std::string appended = "> ";
  appendFitLine(appended, s, width, marquee);
  fuzz::check(appended == "> " + fitted, "appendFitLine differs from fitLine", shown);

  fuzz::check(displayWidth(marqueeLine(s, width, marquee.frame)) <= columns,
              "marqueeLine wider than asked", shown);
  // A wide character straddling the start is copied whole: one column more at most.
  fuzz::check(displayWidth(sliceVisible(s, start, width)) <= columns + 1,
              "sliceVisible wider than asked", shown);

  const int height = width % 5;
  const std::vector<std::string> lines{s, clean, s};
  const auto body = fillBody(lines, width, height, marquee);
  fuzz::check(body.size() == static_cast<std::size_t>(std::max(height, 0)), "fillBody height");
  for (const auto& line : body) {
    fuzz::check(!exact || displayWidth(line) == columns, "fillBody line not as wide as asked",
                shown + " -> " + line);
  }
  return 0;
}
