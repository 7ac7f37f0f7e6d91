// The title bar, counts, traffic and context lines above every body, and the
// key-hint footer below it.

#include "tui/state/view.hpp"
#include "tui/list/header.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "komari/node_view.hpp"
#include "tui/draw/format.hpp"
#include "tui/state/key_bindings.hpp"
#include "tui/state/record_format.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::list {

using namespace tui::draw;
using namespace tui::state;
namespace {

// Works byte by byte on 'a' to 'z' alone, so digits and the bytes of multi-byte UTF-8 characters
// pass through unchanged, whatever the locale.
std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view modeName(Mode mode) { return mode == Mode::line ? "line" : "sheet"; }

// Colours the online count by how much of the fleet answers.
std::string onlineValue(const App& app) {
  const komari::Snapshot& snap = app.snapshot;
  const std::string value = fmt::format("{}/{}", snap.Online, snap.Total);
  // The empty fleet has to be tested first: 0/0 also satisfies Online == Total and would otherwise
  // come out green.
  if (snap.Total == 0) return app.style.dim(value);
  if (snap.Online == snap.Total) return app.style.green(value);
  if (snap.Online == 0) return app.style.red(value);
  return app.style.yellow(value);
}

// Cleans both server texts first, then aligns, and inverts last, so the blanks between the two
// sides are inverted as well.
std::string titleBar(const App& app, int width) {
  const std::string site = app.style.text(app.snapshot.Public.SiteName);
  std::string left = " tarn  ";
  left += base::trimSpace(site).empty() ? std::string("Komari TUI") : site;
  // An error outranks a running fetch: with both set the bar reads ERROR, not LOADING.
  const std::string_view state = app.err ? "ERROR" : app.loading ? "LOADING" : "READY";
  // The user name in the identity comes from the server, so it is cleaned too.
  const std::string right = fmt::format("{}  {} ", app.style.text(authText(app.snapshot.Me)), state);
  return app.style.inverse(headerAlign(left, right, width, app.marquee));
}

std::string countsLine(const App& app, int width) {
  const komari::Snapshot& snap = app.snapshot;
  std::string line = headerChip(app, "online", onlineValue(app));
  line += "  ";
  line += headerChip(app, "regions", fmt::format("{}", snap.RegionList.size()));
  line += "  ";
  line += headerChip(app, "updated", shortTime(snap.FetchedAt));
  return fitLine(line, width, app.marquee);
}

std::string trafficLine(const App& app, int width) {
  const komari::Snapshot& snap = app.snapshot;
  const Style& st = app.style;
  // The blank inside each amount is taken out, so one blank separates arrow from amount and two
  // separate the directions: "↑ 1.50KiB  ↓ 10.0MiB".
  std::string line =
      headerChip(app, "traffic",
                 fmt::format("{} {}  {} {}", st.up(), headerCompactUnit(bytesIEC(snap.TotalUp)),
                             st.down(), headerCompactUnit(bytesIEC(snap.TotalDown))));
  line += "  ";
  line += headerChip(app, "speed",
                     fmt::format("{} {}  {} {}", st.up(), headerCompactUnit(speedIEC(snap.SpeedUp)),
                                 st.down(), headerCompactUnit(speedIEC(snap.SpeedDown))));
  return fitLine(line, width, app.marquee);
}

// Builds the chips from left to right and fits the line at the end, so on a narrow terminal the
// later chips are the first to be cut. An error takes the whole line instead.
std::string contextLine(const App& app, int width) {
  const Style& st = app.style;
  if (app.err) {
    // Error messages can quote server replies; they are cleaned like any
    // other server text before they reach the terminal.
    return fitLine(st.red("ERROR " + st.text(app.err->message)), width, app.marquee);
  }
  const std::string komariVersion = valueOr(st.text(app.snapshot.Version.Version), "-");
  const std::string rpcVersion = valueOr(st.text(app.snapshot.RPCVersion), "-");
  std::string line;
  if (!app.detail) {
    line = headerChip(app, "view", "list");
    line += "  ";
    line += headerChip(app, "mode",
                       fmt::format("{}/{}", modeName(app.mode), st.ASCII ? "ascii" : "utf8"));
  } else {
    // shownNode gives null when the selection points past the shown rows or the list is empty; the
    // chip then shows "-".
    const komari::Node* node = shownNode(app, app.selected);
    line = headerChip(app, "view", "detail");
    line += "  ";
    line += headerChip(app, "node", node != nullptr ? nodeLabel(app, *node) : std::string("-"));
  }
  line += "  ";
  line += headerChip(app, "komari", komariVersion);
  line += "  ";
  line += headerChip(app, "rpc", rpcVersion);
  // Plain server order is the default and gets no chip. Reversed server order is not the default,
  // so it shows as "SORT server rev".
  if (app.sort != komari::SortKey::server || app.sortReverse) {
    line += "  ";
    std::string sort(komari::sortKeyName(app.sort));
    if (app.sortReverse) sort += " rev";
    line += headerChip(app, "sort", sort);
  }
  if (filtering(app)) {
    line += "  ";
    line += headerChip(app, "filter", st.text(app.filter));
    line += "  ";
    // Rows left by the filter over all nodes of the snapshot, as in "1/3".
    line += headerChip(app, "match", fmt::format("{}/{}", shownCount(app), app.snapshot.Nodes.size()));
  }
  // A warning, not a view setting: it ends the line, after every chip.
  if (app.keyOverHTTP) {
    line += "  ";
    line += st.yellow("KEY OVER HTTP");
  }
  return fitLine(line, width, app.marquee);
}

}  // namespace

std::string headerChip(const App& app, std::string_view label, std::string_view value) {
  std::string chip = app.style.dim(upperAscii(label));
  chip += ' ';
  if (base::trimSpace(value).empty()) {
    chip += '-';
  } else {
    // Trimming serves the blank test alone. The value goes in as given, so " x " keeps its blanks.
    chip += value;
  }
  return chip;
}

std::string headerAlign(std::string_view left, std::string_view right, int width,
                        Marquee marquee) {
  const std::string l = cleanLine(left, width);
  const std::string r = cleanLine(right, width);
  // Measured in columns after cleaning. A left part of 10 and a right part of 16 leave a gap of 1
  // at width 27 and are set apart; at width 26 the gap is 0, and the joined text of 27 columns has
  // to be fitted.
  const int gap = width - displayWidth(l) - displayWidth(r);
  if (gap >= 1) {
    std::string out = l;
    out.append(static_cast<std::size_t>(gap), ' ');
    out += r;
    return out;
  }
  return fitLine(l + " " + r, width, marquee);
}

std::string headerCompactUnit(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Drops the space character and nothing else; tabs and other white space stay.
    if (c != ' ') out += c;
  }
  return out;
}

// Texts are cleaned before the blank tests, so the decision is made on what would be shown. A
// blank name becomes "-" but keeps its region, as in "DE -"; ASCII mode leaves the region out even
// when it is plain letters.
std::string nodeLabel(const App& app, const komari::Node& node) {
  std::string name = app.style.text(node.Name);
  if (base::trimSpace(name).empty()) name = "-";
  const std::string region = app.style.text(node.Region);
  if (app.style.ASCII || base::trimSpace(region).empty()) return name;
  return region + " " + name;
}

const komari::Status& nodeStatus(const App& app, const komari::Node& node) {
  // Static because the function returns a reference: the fallback has to outlive the call, and all
  // nodes without a status share it.
  static const komari::Status offline{};
  const auto found = app.snapshot.Status.find(node.UUID);
  return found == app.snapshot.Status.end() ? offline : found->second;
}

std::vector<std::string> fittedBody(std::vector<std::string> lines, int width, int height) {
  // Has to come before the cast, which would turn a negative height into a huge count.
  if (height <= 0) return {};
  const auto count = static_cast<std::size_t>(height);
  if (lines.size() > count) lines.resize(count);
  if (lines.size() < count) {
    const std::string blank = fitLine("", width);
    lines.resize(count, blank);
  }
  return lines;
}

std::vector<std::string> headerLines(const App& app, int width) {
  // The braced list below is written out by hand. This stops the build when the constant changes,
  // as a reminder to change the list with it.
  static_assert(kHeaderLines == 4);
  return {titleBar(app, width), countsLine(app, width), trafficLine(app, width),
          contextLine(app, width)};
}

// While the filter is being typed, the prompt takes the place of the key hints, with "_" marking
// the end of the input. cleanLine cuts long text but does not pad short text, so the inverted bar
// ends where the text ends.
std::string footerLine(const App& app, int width) {
  if (app.editingFilter) {
    return app.style.inverse(cleanLine(" /" + app.style.text(app.filter) + "_", width));
  }
  return app.style.inverse(cleanLine(keyFooter(layerOf(app)), width));
}

}  // namespace tarn::tui::list
