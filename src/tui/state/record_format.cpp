// Texts of Komari record fields that the list and detail layers share.

#include "tui/state/record_format.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "tui/draw/format.hpp"

namespace tarn::tui::state {

std::string timeText(const komari::NullTime& t) {
  return t.valid ? draw::localDateTime(t.time.instant) : "-";
}

std::string nullableDateTime(const komari::NullTime& t) {
  return t.valid ? draw::localMonthDayTime(t.time.instant) : "-";
}

std::string chartTimeLabel(const komari::NullTime& t) { return nullableDateTime(t); }

std::string expiryText(const komari::Node& node, base::Time now) {
  if (node.Price < 0) return "free";
  if (!node.ExpiredAt.valid) return "-";
  constexpr std::int64_t day = 24 * base::kHour;
  // The difference saturates, so a date centuries away (9999-12-31 marks a
  // lifetime plan) is simply a very long time.
  const base::Duration d = node.ExpiredAt.time.instant - now;
  if (d < 0) return "expired";
  if (d >= 7300 * day) return "lifetime";
  if (d < day) return "today";
  return fmt::format("{}d", d / day + (d % day != 0 ? 1 : 0));
}

std::string coreText(const komari::Node& node) {
  if (node.CPUCores > 0 && node.CPUPhysicalCores > 0) {
    return fmt::format("{}/{}", node.CPUCores, node.CPUPhysicalCores);
  }
  if (node.CPUCores > 0) return fmt::format("{}", node.CPUCores);
  if (node.CPUPhysicalCores > 0) return fmt::format("{}", node.CPUPhysicalCores);
  return "-";
}

std::string authText(const komari::MeInfo& me) {
  if (!me.LoggedIn) return "guest";
  if (base::trimSpace(me.Username).empty()) return "auth:api-key";
  return "auth:" + me.Username;
}

}  // namespace tarn::tui::state
