#include "base/process.hpp"
#include "tarn/cli.hpp"
#include "tui/console/console.hpp"
#include "update/install.hpp"

int main(int argc, char** argv) {
  // Before anything opens a descriptor that could take a closed one's number.
  const tarn::base::ClosedStreams closed = tarn::base::openClosedStandardStreams();
  const tarn::tui::console::Utf8ConsoleScope utf8;
  tarn::update::removeReplacedExecutable();
  return tarn::cli::run(argc, argv, closed);
}
