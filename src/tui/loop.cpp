// Placeholder until the event loop lands.
#include "tui/app.hpp"

namespace tarn::tui {

base::Status Run(App&, const base::Context&) { return base::fail("not implemented"); }

}  // namespace tarn::tui
