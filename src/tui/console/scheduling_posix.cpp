#include "tui/console/scheduling.hpp"

#include <sched.h>

namespace tarn::tui::console {

void tuneScheduling() {
#if defined(SCHED_BATCH)
  // Threads started later inherit the policy. A refusal changes nothing
  // the dashboard relies on, so it is not reported.
  sched_param param{};
  param.sched_priority = 0;
  (void)sched_setscheduler(0, SCHED_BATCH, &param);
#endif
}

}  // namespace tarn::tui::console
