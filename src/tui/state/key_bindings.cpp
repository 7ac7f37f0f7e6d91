/*
 * Answers key questions from the binding table: keyCodeOf() reduces a decoded key to the code the
 * table uses, and boundAction() looks that code up among the rows of a layer. The help lines and
 * footers come from the same rows, built once for all layers and then handed out by reference.
 * Compile-time checks guard what the lookups rely on: no key bound by two rows of one layer, and
 * layer values that serve as array indexes.
 */
#include "tui/state/key_bindings.hpp"

#include <fmt/format.h>

#include <cstddef>

namespace tarn::tui::state {

namespace {

// True when two rows that act in a common layer bind the same key: the later
// one would never be reached there.
consteval bool bindingsClash() {
  const std::span<const KeyBinding> rows(kKeyBindings);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      // Rows of separate layers may share a key, as the list and detail rows for "q" do.
      if (!rows[i].layers.meets(rows[j].layers)) continue;
      for (const BoundKey& a : rows[i].keys.keys()) {
        for (const BoundKey& b : rows[j].keys.keys()) {
          if (a.code == b.code) return true;
        }
      }
    }
  }
  return false;
}

static_assert(!bindingsClash(), "a key is bound twice in one layer");

consteval bool layersInOrder() {
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    if (static_cast<std::size_t>(kLayers[i].layer) != i) return false;
  }
  return true;
}

// The help and footer of a layer are kept at its index.
static_assert(layersInOrder(), "kLayers lists the layers in the order of their values");

// `text` with "{tabs}" replaced by the range of the tab digits.
std::string withTabs(std::string_view text) {
  constexpr std::string_view kTabs = "{tabs}";
  std::string out(text);
  // Replaces the first "{tabs}" alone; a second one in the same text would stay as written.
  if (const auto at = out.find(kTabs); at != std::string::npos) {
    out.replace(at, kTabs.size(), fmt::format("1-{}", kDetailTabCount));
  }
  return out;
}

std::vector<std::string> helpLinesOf(Layer layer) {
  std::vector<std::string> lines;
  for (const KeyBinding& row : kKeyBindings) {
    if (row.helpKeys.empty() || !row.layers.has(layer)) continue;
    // The placeholder is filled in before padding, so "h/l, 1-5, Tab" counts as 13 of the 19
    // columns and the help texts stay aligned.
    lines.push_back(fmt::format("  {:<19}{}", withTabs(row.helpKeys), row.help));
  }
  return lines;
}

std::string footerOf(Layer layer) {
  std::string footer = " ";
  bool first = true;
  for (const KeyBinding& row : kKeyBindings) {
    if (row.hint.empty() || !row.layers.has(layer)) continue;
    // The gap goes before a hint once one has been written, so skipped rows leave no stray blanks.
    if (!first) footer += "   ";
    footer += withTabs(row.hint);
    first = false;
  }
  footer += ' ';
  return footer;
}

template <class T>
using PerLayer = std::array<T, kLayers.size()>;

template <class T, class Make>
PerLayer<T> perLayer(Make make) {
  PerLayer<T> out;
  for (std::size_t i = 0; i < kLayers.size(); ++i) out[i] = make(kLayers[i].layer);
  return out;
}

std::size_t indexOf(Layer layer) { return static_cast<std::size_t>(layer); }

}  // namespace

std::optional<KeyCode> keyCodeOf(const console::Key& key) {
  using console::KeyKind;
  if (key.modifiers != 0) return std::nullopt;
  switch (key.kind) {
    case KeyKind::control:
      // Control bytes are filed under `character` because the table names them so: Ctrl-C is
      // character 3, Enter character 13.
      return KeyCode{KeyKind::character, key.byte};
    case KeyKind::character:
      if (key.text.size() != 1) return std::nullopt;
      return KeyCode{KeyKind::character, static_cast<unsigned char>(key.text[0])};
    case KeyKind::mouse:
    case KeyKind::other:
      return std::nullopt;
    default:
      // Byte 0 matches the table's entries for keys such as Up, which leave the byte at its
      // default; the comparison covers both fields.
      return KeyCode{key.kind, 0};
  }
}

Action boundAction(KeyCode code, Layer layer) {
  for (const KeyBinding& row : kKeyBindings) {
    if (!row.layers.has(layer)) continue;
    for (const BoundKey& key : row.keys.keys()) {
      // The step is nonzero just for "Tabs" keys: "3" has step 2, and tab1 + 2 is tab3. This needs
      // the tab actions to stay consecutive in Action.
      if (key.code == code) return static_cast<Action>(static_cast<int>(row.action) + key.step);
    }
  }
  return Action::none;
}

const std::vector<std::string>& keyHelpLines(Layer layer) {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const PerLayer<std::vector<std::string>> lines =
      perLayer<std::vector<std::string>>(helpLinesOf);
  return lines[indexOf(layer)];
}

const std::string& keyFooter(Layer layer) {
  static const PerLayer<std::string> footers = perLayer<std::string>(footerOf);
  return footers[indexOf(layer)];
}

}  // namespace tarn::tui::state
