#include "tui/console/memory.hpp"

// Any C library header tells whether this is the GNU C library.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarn::tui::console {

void tuneAllocator() {
#if defined(__GLIBC__)
  // A few threads that mostly sleep gain nothing from heaps of their own,
  // and each would keep the pages of its last fetch.
  mallopt(M_ARENA_MAX, 1);
  // Reply bodies and parse buffers are the only large blocks; mapping them
  // separately returns them to the system when they are freed.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024);
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tarn::tui::console
