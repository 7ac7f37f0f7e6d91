/*
 * Works out the raw console modes and the window size, and switches a console into raw mode and
 * back through ConsoleCalls. enterRawConsole reads both modes, sets them, then changes the code
 * pages; the SavedConsole it returns is what restoreConsole needs to undo this.
 */
#include "tui/console/console_modes.hpp"

namespace tarn::tui::console {

std::uint32_t rawInputMode(std::uint32_t old) {
  // An old mode of 0x01F7 loses its low three bits and gains 0x0208, giving 0x03F8.
  return (old & ~(kEnableProcessedInput | kEnableLineInput | kEnableEchoInput)) |
         kEnableWindowInput | kEnableVirtualTerminalInput;
}

std::uint32_t rawOutputMode(std::uint32_t old) { return old | kEnableVirtualTerminalProcessing; }

namespace {

// One extent of the window: far - near + 1, wrapped to a signed 16-bit value
// the way the console's own arithmetic wraps.
int extent16(std::int16_t nearEdge, std::int16_t farEdge) {
  // Unsigned arithmetic keeps the wrap well defined: edges 0 and 32767 give 32768, which reads
  // back as -32768.
  const auto wide = static_cast<std::uint16_t>(static_cast<std::uint16_t>(farEdge) -
                                               static_cast<std::uint16_t>(nearEdge) + 1U);
  return static_cast<std::int16_t>(wide);
}

}  // namespace

TerminalSize sizeFromWindow(bool queried, SmallRect window) {
  if (!queried) return kFallbackSize;
  const int width = extent16(window.Left, window.Right);
  const int height = extent16(window.Top, window.Bottom);
  if (width <= 0 || height <= 0) return kFallbackSize;
  return {width, height};
}

SavedCodePages switchToUtf8(ConsoleCalls& calls) {
  SavedCodePages saved;
  const auto swap = [&](ConsoleStream stream, std::uint32_t& slot) {
    const std::uint32_t old = calls.codePage(stream);
    // The old page is recorded only once the switch has succeeded, so a slot left at 0 tells
    // restoreCodePages to leave that stream alone.
    if (old != 0 && old != kUtf8CodePage && calls.setCodePage(stream, kUtf8CodePage)) slot = old;
  };
  swap(ConsoleStream::input, saved.input);
  swap(ConsoleStream::output, saved.output);
  return saved;
}

void restoreCodePages(ConsoleCalls& calls, const SavedCodePages& saved) {
  if (saved.output != 0) (void)calls.setCodePage(ConsoleStream::output, saved.output);
  if (saved.input != 0) (void)calls.setCodePage(ConsoleStream::input, saved.input);
}

base::Result<SavedConsole> enterRawConsole(ConsoleCalls& calls) {
  SavedConsole saved;
  // Both modes are read before either is set, so a failed read leaves nothing to undo.
  TARN_ASSIGN_OR_RETURN(in, calls.mode(ConsoleStream::input));
  TARN_ASSIGN_OR_RETURN(out, calls.mode(ConsoleStream::output));
  saved.inputMode = *in;
  saved.outputMode = *out;
  TARN_RETURN_IF_ERROR(calls.setMode(ConsoleStream::input, rawInputMode(*in)));
  if (auto st = calls.setMode(ConsoleStream::output, rawOutputMode(*out)); !st) {
    (void)calls.setMode(ConsoleStream::input, *in);
    return std::unexpected(st.error());
  }
  // Comes last because it reports no error: the failure paths above have no code pages to put
  // back.
  saved.codePages = switchToUtf8(calls);
  return saved;
}

void restoreConsole(ConsoleCalls& calls, const SavedConsole& saved) {
  restoreCodePages(calls, saved.codePages);
  (void)calls.setMode(ConsoleStream::output, saved.outputMode);
  (void)calls.setMode(ConsoleStream::input, saved.inputMode);
}

}  // namespace tarn::tui::console
