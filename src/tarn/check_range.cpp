#include "tarn/check_range.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarn::cli {
namespace {

constexpr std::string_view kWant = "want a range such as 10, 10:, ~:10, 10:20 or @10:20";

// A plain decimal: an optional minus, digits, and optionally a point and more
// digits. strtod reads the checked text; it alone would also take blanks, a
// plus, exponents, hex, "inf" and "nan".
std::optional<double> decimal(std::string_view text, int& decimals) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t intStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == intStart) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fracStart) return std::nullopt;
    decimals = std::max(decimals, static_cast<int>(i - fracStart));
  }
  if (i != text.size()) return std::nullopt;
  const std::string copy(text);
  const double v = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

bool ThresholdRange::alerts(double value) const {
  const bool within = (fromMinusInfinity || value >= start) && (toInfinity || value <= end);
  return inside ? within : !within;
}

base::Result<ThresholdRange> parseThresholdRange(std::string_view text) {
  ThresholdRange r;
  r.text = std::string(text);
  std::string_view rest = text;
  if (rest.starts_with('@')) {
    r.inside = true;
    rest.remove_prefix(1);
  }
  const auto colon = rest.find(':');
  std::optional<double> start = 0.0;
  std::optional<double> end;
  if (colon == std::string_view::npos) {
    end = decimal(rest, r.decimals);
  } else {
    const std::string_view left = rest.substr(0, colon);
    const std::string_view right = rest.substr(colon + 1);
    if (left == "~") {
      r.fromMinusInfinity = true;
    } else {
      start = decimal(left, r.decimals);
    }
    if (right.empty() && !r.fromMinusInfinity) {
      r.toInfinity = true;
      end = 0.0;
    } else {
      end = decimal(right, r.decimals);
    }
  }
  if (!start || !end) return base::fail(std::string(kWant));
  r.start = *start;
  r.end = *end;
  if (!r.fromMinusInfinity && !r.toInfinity && r.start > r.end) {
    return base::fail("the start of the range is above its end");
  }
  return r;
}

CheckState Thresholds::stateOf(double value) const {
  if (critical && critical->alerts(value)) return CheckState::critical;
  if (warning && warning->alerts(value)) return CheckState::warning;
  return CheckState::ok;
}

int Thresholds::decimals(int least) const {
  int d = least;
  if (warning) d = std::max(d, warning->decimals);
  if (critical) d = std::max(d, critical->decimals);
  return d;
}

std::string Thresholds::perfFields() const {
  return fmt::format(";{};{}", warning ? warning->text : "", critical ? critical->text : "");
}

std::string figureText(double value, int decimals) {
  return fmt::format("{:.{}f}", value, decimals);
}

}  // namespace tarn::cli
