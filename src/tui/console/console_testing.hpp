#pragma once
// A console for unit tests that does nothing: raw mode and the handlers are
// no-ops, writes are dropped and reads fail. Test fakes derive from it and
// override only what they look at.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "tui/console/console.hpp"

namespace tarn::tui::testing {

/// A Console whose every call does nothing.
class NullConsole : public console::Console {
 public:
  base::Status enterRawMode() override { return {}; }
  void restore() override {}
  console::StopFn installSignalRestore(std::function<void()>) override {
    return [] {};
  }
  console::StopFn installResizeHandler(std::function<void()>) override {
    return [] {};
  }
  console::TerminalSize terminalSize() override { return {}; }
  void write(std::string_view) override {}
  console::ReadOutcome read(std::span<char>, std::size_t&) override {
    return console::ReadOutcome::failed;
  }
  void suspend() override {}
};

}  // namespace tarn::tui::testing
