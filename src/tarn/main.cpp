#include "tarn/cli.hpp"
#include "tui/console/console.hpp"
#include "update/install.hpp"

int main(int argc, char** argv) {
  const tarn::tui::console::Utf8ConsoleScope utf8;
  tarn::update::removeReplacedExecutable();
  return tarn::cli::run(argc, argv);
}
