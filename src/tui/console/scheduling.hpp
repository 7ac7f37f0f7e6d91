#pragma once
// How the dashboard's threads are scheduled. Each frame goes to the terminal
// in one write, which the kernel passes on in small pieces, waking a worker
// of its own for each; and each request wakes the server. By default each of
// those woken tasks may take the processor from the thread that woke it,
// which then waits its turn only to go to sleep soon after: about one extra
// context switch per frame piece and per request. Where the system has a
// policy for threads that need not preempt or be preempted on every wake-up
// (Linux's SCHED_BATCH, same share of the processor, same nice value), the
// dashboard uses it.

namespace tarn::tui::console {

// Puts the calling thread, and the threads it starts afterwards, under that
// policy where there is one; nothing changes elsewhere or when the system
// refuses. Called once before the dashboard starts its threads.
void tuneScheduling();

}  // namespace tarn::tui::console
