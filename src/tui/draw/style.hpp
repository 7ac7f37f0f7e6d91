#pragma once
// Colours, attributes, glyphs, boxes and bars. Every operation returns text
// that may hold SGR sequences; with NoColor set none is ever written.

#include <string>
#include <string_view>
#include <vector>

#include "tui/console/console.hpp"
#include "tui/draw/text.hpp"

namespace tarn::tui::draw {

struct Style {
  bool ASCII = false;    // ASCII glyphs and status words; outside text reduced to printable ASCII
  bool NoColor = false;  // no escape sequences at all
  // Flags shown as their two region letters ("JP"), two columns as the flag
  // would be, where the console has no flag glyphs and would draw each
  // indicator as a boxed letter of its own.
  bool FlagLetters = console::drawsFlagsAsLetters();

  std::string bold(std::string_view s) const;
  std::string dim(std::string_view s) const;
  std::string inverse(std::string_view s) const;
  std::string red(std::string_view s) const;
  std::string green(std::string_view s) const;
  std::string yellow(std::string_view s) const;
  std::string cyan(std::string_view s) const;

  std::string_view up() const;
  std::string_view down() const;
  std::string_view vertical() const;

  std::string miniBar(int width, double percent) const;
  std::string separator(int width) const;
  std::string boxTop(int width) const;
  std::string boxBottom(int width) const;
  // `content` between two borders; over-long content follows `marquee`.
  std::string boxLine(std::string_view content, int width, Marquee marquee = {}) const;
  // Server text made safe for the terminal (control characters and bidi
  // controls replaced) and, in ASCII mode, reduced to printable ASCII (marks
  // of no column left out); flags become letters with FlagLetters.
  std::string sanitizeText(std::string_view s) const;
  std::string coloredStatus(bool online) const;

  // What the App-level operations of the same names do, with this style.
  std::string cardTop(int width, bool highlighted) const;
  std::string cardBottom(int width, bool highlighted) const;
  std::string usageBar(int width, double percent) const;
  std::string statusPill(bool online) const;
  std::string text(std::string_view s) const { return sanitizeText(s); }
};

// `height` lines of `width` blanks (empty lines when width <= 0).
std::vector<std::string> emptyCard(int width, int height);

}  // namespace tarn::tui::draw
