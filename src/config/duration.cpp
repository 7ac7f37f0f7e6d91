#include "config/duration.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "base/text.hpp"

namespace tarn::config {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;

struct Unit {
  std::string_view name;
  std::uint64_t nanos;
};

constexpr std::array<Unit, 8> kUnits{{
    {"ns", 1},
    {"us", 1'000},
    {"\xc2\xb5s", 1'000},  // U+00B5 micro sign
    {"\xce\xbcs", 1'000},  // U+03BC Greek small letter mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

base::Error invalid(std::string_view orig) {
  return base::Error("time: invalid duration " + base::quote(orig));
}

// Consumes leading digits; absent when the number passes 2^63.
std::optional<std::uint64_t> leadingInt(std::string_view& s) {
  std::uint64_t x = 0;
  std::size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (x > kLimit / 10) return std::nullopt;
    x = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (x > kLimit) return std::nullopt;
  }
  s.remove_prefix(i);
  return x;
}

// Consumes the digits of a fraction. Precision stops growing once more digits
// would overflow; the remaining digits are consumed and ignored.
std::pair<std::uint64_t, double> leadingFraction(std::string_view& s) {
  std::uint64_t x = 0;
  double scale = 1;
  bool overflow = false;
  std::size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (overflow) continue;
    if (x > (kLimit - 1) / 10) {
      overflow = true;
      continue;
    }
    const std::uint64_t y = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (y > kLimit) {
      overflow = true;
      continue;
    }
    x = y;
    scale *= 10;
  }
  s.remove_prefix(i);
  return {x, scale};
}

// Writes the fraction v / 10^prec without trailing zeros (and without the
// point when it is zero) in front of `tail`; returns v / 10^prec.
std::uint64_t prependFraction(std::string& tail, std::uint64_t v, int prec) {
  std::string digits;
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>('0' + v % 10);
    print = print || digit != '0';
    if (print) digits.insert(digits.begin(), digit);
    v /= 10;
  }
  if (print) tail.insert(0, "." + digits);
  return v;
}

}  // namespace

base::Result<base::Duration> parseDuration(std::string_view s) {
  const std::string_view orig = s;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return base::Duration{0};
  if (s.empty()) return base::fail(invalid(orig));

  std::uint64_t d = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || isDigit(s[0]))) return base::fail(invalid(orig));

    const std::size_t before = s.size();
    const auto whole = leadingInt(s);
    if (!whole) return base::fail(invalid(orig));
    std::uint64_t v = *whole;
    const bool pre = before != s.size();

    std::uint64_t f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      const std::size_t fracStart = s.size();
      std::tie(f, scale) = leadingFraction(s);
      post = fracStart != s.size();
    }
    if (!pre && !post) return base::fail(invalid(orig));

    std::size_t i = 0;
    while (i < s.size() && s[i] != '.' && !isDigit(s[i])) ++i;
    if (i == 0) return base::fail("time: missing unit in duration " + base::quote(orig));
    const std::string_view name = s.substr(0, i);
    s.remove_prefix(i);
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits) {
      if (u.name == name) unit = &u;
    }
    if (unit == nullptr) {
      return base::fail("time: unknown unit " + base::quote(name) + " in duration " +
                        base::quote(orig));
    }

    if (v > kLimit / unit->nanos) return base::fail(invalid(orig));
    v *= unit->nanos;
    if (f > 0) {
      // A double keeps fractions of an hour exact to the nanosecond.
      v += static_cast<std::uint64_t>(static_cast<double>(f) *
                                      (static_cast<double>(unit->nanos) / scale));
      if (v > kLimit) return base::fail(invalid(orig));
    }
    d += v;
    if (d > kLimit) return base::fail(invalid(orig));
  }
  if (neg) {
    // -2^63 is representable; negate in unsigned arithmetic to reach it.
    return static_cast<base::Duration>(~d + 1);
  }
  if (d > kLimit - 1) return base::fail(invalid(orig));
  return static_cast<base::Duration>(d);
}

std::string formatDuration(base::Duration d) {
  const bool neg = d < 0;
  auto u = static_cast<std::uint64_t>(d);
  if (neg) u = ~u + 1;

  std::string out;
  if (u < 1'000'000'000) {
    // Below one second the smaller units read better, such as 1.2ms.
    int prec = 0;
    if (u == 0) return "0s";
    if (u < 1'000) {
      out = "ns";
    } else if (u < 1'000'000) {
      prec = 3;
      out = "\xc2\xb5s";
    } else {
      prec = 6;
      out = "ms";
    }
    u = prependFraction(out, u, prec);
    out.insert(0, std::to_string(u));
  } else {
    out = "s";
    u = prependFraction(out, u, 9);
    out.insert(0, std::to_string(u % 60));
    u /= 60;
    if (u > 0) {
      out.insert(0, std::to_string(u % 60) + "m");
      u /= 60;
      // Hours are the largest unit, because days differ in length.
      if (u > 0) out.insert(0, std::to_string(u) + "h");
    }
  }
  if (neg) out.insert(0, "-");
  return out;
}

}  // namespace tarn::config
