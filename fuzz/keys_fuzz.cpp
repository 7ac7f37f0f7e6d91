// Console input bytes: the keys are the same however the bytes are split
// between reads. The input is a split count, then the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "tui/console/key_decoder.hpp"
#include "tui/keys.hpp"

using namespace tarn;
using tui::console::Key;
using tui::console::KeyKind;

namespace {

std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += std::to_string(static_cast<int>(k.kind)) + ":" + k.text + ":" +
           std::to_string(k.byte) + " ";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto seed = in.ConsumeIntegral<std::uint32_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  std::vector<Key> whole;
  tui::console::KeyDecoder one;
  one.feed(bytes, whole);
  one.flush(whole);

  // Reads of 1 to 8 bytes, their lengths drawn from the seed.
  std::vector<Key> pieces;
  tui::console::KeyDecoder split;
  std::uint32_t state = seed | 1U;
  for (std::size_t pos = 0; pos < bytes.size();) {
    state = state * 1664525U + 1013904223U;
    const std::size_t n = std::min<std::size_t>(1 + (state >> 29), bytes.size() - pos);
    split.feed(std::string_view(bytes).substr(pos, n), pieces);
    pos += n;
  }
  split.flush(pieces);
  fuzz::check(whole == pieces, "keys depend on how the input was split",
              describe(whole) + "| " + describe(pieces));

  for (const auto& k : whole) {
    if (k.kind == KeyKind::character) fuzz::check(!k.text.empty(), "character key without text");
    if (k.kind == KeyKind::mouse) {
      fuzz::check(k.mouse.column >= 0 && k.mouse.row >= 0, "mouse report off the screen");
    }
    (void)tui::keyAction(k);
  }
  return 0;
}
