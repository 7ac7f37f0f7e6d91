#pragma once
// Keeps the resident memory of a long-running, mostly idle dashboard small.
// Each refresh allocates and frees a whole server reply and its decoded form;
// without help the allocator keeps those pages (and a heap per fetch thread).

namespace tarn::tui::console {

// Sets the process allocator up for the dashboard: one heap shared by all
// threads and large transient buffers given back as soon as they are freed.
// Called once before the dashboard starts its threads.
void tuneAllocator();

// Returns free heap pages to the system; called after a fetch result has
// replaced older data.
void releaseFreeMemory();

}  // namespace tarn::tui::console
