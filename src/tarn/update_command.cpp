// Placeholder until the updater lands.
#include "tarn/commands.hpp"

namespace tarn::cli {

base::Status handleUpdate(std::span<const std::string>) { return base::fail("not implemented"); }

}  // namespace tarn::cli
