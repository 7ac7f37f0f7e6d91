/*
 * Holds the key help as ready-made lines of text, one table for the list layer and one for the
 * detail layer. The text binds no keys, so a changed binding needs its line changed here as well.
 */
#pragma once
// The key bindings as `tarn help keys` lists them, one table per layer; the
// dashboard's help card shows the same lines.

#include <array>
#include <string_view>

namespace tarn::tui {

// Descriptions start at column 21 in both tables. The order matters: a card too short for the
// table drops lines from the end.
inline constexpr std::array<std::string_view, 13> kListKeyHelp{
    "  Up/k, Down/j       select server",
    "  PgUp, PgDn         jump faster",
    "  Enter/o            open selected server detail",
    "  m                  switch line/sheet mode",
    "  r                  refresh now",
    "  d                  open or reload selected server detail data",
    "  a                  toggle ASCII compatibility mode",
    "  q, Ctrl-C          quit",
    "  Home/g, End/G      first or last server",
    "  /                  filter servers (Enter keeps, Esc clears)",
    "  s, S               next sort key, reverse the order",
    "  ?, F1              show these keys",
    "  mouse              click selects or opens, wheel moves (--mouse)",
};

// The size is part of the type: an extra line fails to compile, while a missing one leaves an
// empty entry.
inline constexpr std::array<std::string_view, 8> kDetailKeyHelp{
    "  Esc, b, q          return to list layer",
    "  h/l, 1-5, Tab      switch detail tabs",
    "  [, ]               switch time window",
    "  Up/k, Down/j       scroll one card",
    "  PgUp, PgDn         scroll faster",
    "  Home/g, End/G      top or bottom",
    "  ?, F1              show these keys",
    "  mouse              click a tab, wheel scrolls (--mouse)",
};

}  // namespace tarn::tui
