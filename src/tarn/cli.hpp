#pragma once
// The program's entry: settings-path pre-pass, dispatch, settings resolution,
// flags, and the one-shot or dashboard path.

namespace tarn::cli {

// Runs the program with the process arguments; returns the exit status.
int run(int argc, char** argv);

}  // namespace tarn::cli
