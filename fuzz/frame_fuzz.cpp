// Whole frames composed from fuzzed records: every row of the screen is
// exactly as wide as the console's content and holds no escape sequence but
// the SGR codes tarn itself writes, whatever the server sent.
//
// The input is NUL-separated parts: the view (sizes, layer, tab, window,
// style), then the results of getNodes, getNodesLatestStatus,
// getPublicInfo, getNodeRecentStatus, getRecords (load) and getRecords
// (ping), and an error text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "komari/decode.hpp"
#include "komari/snapshot.hpp"
#include "tui/detail/tabs.hpp"
#include "tui/draw/text.hpp"
#include "tui/frame.hpp"
#include "tui/state/app.hpp"
#include "tui/state/view.hpp"

using namespace tarn;
using namespace tarn::tui;

namespace {

enum Part { kView, kNodes, kStatus, kPublic, kRecent, kLoad, kPing, kError, kParts };

// The SGR codes of tarn's style: reset, bold, dim, inverse and four colours.
bool ownSGR(std::string_view params) {
  if (params.empty()) return true;
  std::size_t pos = 0;
  while (pos <= params.size()) {
    const auto semi = params.find(';', pos);
    const auto code = params.substr(pos, semi == std::string_view::npos ? semi : semi - pos);
    if (code != "0" && code != "1" && code != "2" && code != "7" && code != "31" &&
        code != "32" && code != "33" && code != "36") {
      return false;
    }
    if (semi == std::string_view::npos) break;
    pos = semi + 1;
  }
  return true;
}

// Checks one row's content: printable UTF-8, tarn's own SGR sequences, and
// exactly `width` columns.
void checkRow(std::string_view row, int width) {
  for (std::size_t i = 0; i < row.size();) {
    const auto b = static_cast<unsigned char>(row[i]);
    if (b == 0x1b) {
      std::size_t end = i + 2;
      fuzz::check(i + 1 < row.size() && row[i + 1] == '[', "escape that is not CSI", row);
      while (end < row.size() && ((row[end] >= '0' && row[end] <= '9') || row[end] == ';')) ++end;
      fuzz::check(end < row.size() && row[end] == 'm', "CSI that is not SGR", row);
      fuzz::check(ownSGR(row.substr(i + 2, end - i - 2)), "SGR code tarn does not write", row);
      i = end + 1;
      continue;
    }
    fuzz::check(b >= 0x20 && b != 0x7f, "control byte in a row", row);
    const auto rune = base::decodeRune(row.substr(i));
    fuzz::check(rune.size > 0 && !(rune.size == 1 && b >= 0x80), "invalid UTF-8 in a row", row);
    fuzz::check(rune.rune < 0x80 || rune.rune > 0x9f, "C1 control in a row", row);
    i += rune.size;
  }
  fuzz::check(draw::displayWidth(row) == width, "row not as wide as the console", row);
}

// Splits the frame into rows at the cursor moves writeFrame puts before each.
void checkFrame(const std::string& frame, int width, int height) {
  const std::string head = "\x1b[?25l\x1b[2J";
  fuzz::check(frame.compare(0, head.size(), head) == 0, "frame does not start by clearing");
  std::size_t pos = head.size();
  const int content = width > 1 ? width - 1 : width;
  for (int row = 1; row <= height; ++row) {
    const std::string move = "\x1b[" + std::to_string(row) + ";1H";
    fuzz::check(frame.compare(pos, move.size(), move) == 0, "row without its cursor move");
    pos += move.size();
    const auto end = frame.find("\x1b[K", pos);
    fuzz::check(end != std::string::npos, "row without erase-to-end");
    checkRow(std::string_view(frame).substr(pos, end - pos), content);
    pos = end + 3;
  }
  fuzz::check(pos == frame.size(), "bytes after the last row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(fuzz::asText(data, size), kParts);
  auto part = [&](Part p) { return p < parts.size() ? parts[p] : std::string_view{}; };

  komari::NodeMap nodes;
  komari::StatusMap status;
  komari::PublicInfo pub;
  (void)komari::decodeJSON(part(kNodes), &nodes);
  (void)komari::decodeJSON(part(kStatus), &status);
  (void)komari::decodeJSON(part(kPublic), &pub);

  const std::string viewBytes(part(kView));
  FuzzedDataProvider view(reinterpret_cast<const std::uint8_t*>(viewBytes.data()), viewBytes.size());
  const int width = view.ConsumeIntegralInRange(1, 220);
  const int height = view.ConsumeIntegralInRange(1, 70);

  state::App app;
  app.snapshot = komari::NewSnapshot("http://127.0.0.1:25774", nodes, std::move(status), pub);
  app.loading = view.ConsumeBool();
  app.fetching = view.ConsumeBool();
  app.mode = view.ConsumeBool() ? state::Mode::line : state::Mode::sheet;
  app.style.ASCII = view.ConsumeBool();
  app.style.NoColor = view.ConsumeBool();
  app.detail = view.ConsumeBool();
  app.tab = view.ConsumeIntegralInRange(0, static_cast<int>(detail::kDetailTabs.size()) - 1);
  app.window = view.ConsumeIntegralInRange(0, static_cast<int>(state::detailWindows.size()) - 1);
  app.selected = view.ConsumeIntegralInRange(0, 64);
  app.scroll = view.ConsumeIntegralInRange(0, 64);
  app.marqueeFrame = view.ConsumeIntegralInRange(0, 100'000);
  if (view.ConsumeBool()) app.err = base::Error(std::string(part(kError)));
  state::clampSelection(app);

  if (!app.snapshot.Nodes.empty()) {
    state::NodeDetail entry;
    entry.UUID = app.snapshot.Nodes[static_cast<std::size_t>(app.selected)].UUID;
    entry.Window = app.window;
    entry.Loading = view.ConsumeBool();
    if (view.ConsumeBool()) entry.Err = base::Error(std::string(part(kError)));
    entry.FetchedAt = base::now();
    (void)komari::decodeJSON(part(kRecent), &entry.Recent);
    (void)komari::decodeJSON(part(kLoad), &entry.Load);
    (void)komari::decodeJSON(part(kPing), &entry.Ping);
    app.nodeDetail[{entry.UUID, entry.Window}] = std::move(entry);
  }

  checkFrame(composeFrame(app, width, height), width, height);
  return 0;
}
