#pragma once
// Texts of Komari record fields that the list and detail layers share:
// nullable times, billing expiry, core counts and the login.

#include <string>

#include "base/time.hpp"
#include "komari/records.hpp"

namespace tarn::tui::state {

// "2006-01-02 15:04:05" in local time, or "-" when not valid.
std::string timeText(const komari::NullTime& t);

// "01-02 15:04" in local time, or "-" when not valid.
std::string nullableDateTime(const komari::NullTime& t);

// The remaining billing period of `node` at `now`: "free", "-", "expired",
// "lifetime", "today" or the days left rounded up, as "12d".
std::string expiryText(const komari::Node& node, base::Time now);

// "logical/physical" cores, one of them alone, or "-".
std::string coreText(const komari::Node& node);

// "01-02 15:04" in local time, or "-" when not valid; the chart's time axis.
std::string chartTimeLabel(const komari::NullTime& t);

// "guest", or "auth:" and the user name ("auth:api-key" for a key without one).
std::string authText(const komari::MeInfo& me);

}  // namespace tarn::tui::state
