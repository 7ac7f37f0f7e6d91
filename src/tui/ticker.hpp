#pragma once
// The dashboard's repeating timers, timed by the event loop's own wait: the
// loop sleeps until due() (or until something else wakes it) and then takes
// the ticks that fell due. A thread of their own would wake twice for every
// tick, itself and then the loop. Like a ticker channel of capacity one, a
// timer gives at most one tick however late it is taken.

#include <cstddef>
#include <vector>

#include "base/time.hpp"

namespace tarn::tui {

class Timers {
 public:
  // Timers that tick every period of `periods` (each at least one
  // millisecond), the first time one period after `start`.
  Timers(base::Clock::time_point start, const std::vector<base::Clock::duration>& periods);

  // When the earliest tick falls due; far in the future without timers.
  base::Clock::time_point due() const;
  // True when timer `i` has a tick due by `now`.
  bool pending(std::size_t i, base::Clock::time_point now) const { return now >= next_[i]; }
  // Takes the tick of timer `i` due by `now`; returns whether there was one.
  // The next falls a period later, or a period after `now` when the tick
  // was taken so late that one or more were missed.
  bool take(std::size_t i, base::Clock::time_point now);

 private:
  std::vector<base::Clock::duration> periods_;
  std::vector<base::Clock::time_point> next_;
};

}  // namespace tarn::tui
