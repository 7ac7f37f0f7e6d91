#include "tarn/cli.hpp"
#include "tui/console/console.hpp"

int main(int argc, char** argv) {
  const tarn::tui::console::Utf8ConsoleScope utf8;
  return tarn::cli::run(argc, argv);
}
