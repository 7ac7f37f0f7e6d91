#include "tarn/cli.hpp"

#include <cstdio>

namespace tarn::cli {

int run(int, char**) { return 0; }

}  // namespace tarn::cli
