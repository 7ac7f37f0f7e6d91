/*
 * Turns text settings into Options, a Shape and a fault table. parseOptions walks the command line
 * and passes flags with a shape value on to applyShapeOption as NAME=VALUE, and faults to
 * applyFaultSetting, so both ways in share one set of checks and messages. The parse functions
 * signal failure by an empty optional or false, while the apply functions return an error text
 * that is empty on success. A refused setting leaves the Shape or fault table as it was.
 */
#include "options.hpp"

#include "times.hpp"
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace komari_sim {
namespace {

// Accepts a whole decimal number only: empty text, "+5", " 5", "12x" and values out of range fail.
// After "12x" `out` already holds 12, so use it only when the result is true.
bool parseInt(const std::string& text, long long& out) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Matching is case-sensitive, and `out` keeps its value when the text is not recognised.
bool parseBool(const std::string& text, bool& out) {
  if (text == "1" || text == "true" || text == "on" || text == "yes") {
    out = true;
    return true;
  }
  if (text == "0" || text == "false" || text == "off" || text == "no") {
    out = false;
    return true;
  }
  return false;
}

std::optional<TimeFormat> parseTimeFormat(const std::string& text) {
  if (text == "utc-nanos") return TimeFormat::UtcNanos;
  if (text == "offset") return TimeFormat::Offset;
  if (text == "space") return TimeFormat::Space;
  return std::nullopt;
}

}  // namespace

// Adds up number and unit pairs in milliseconds: "1m30s" is 60000 + 30000 = 90000. Units may come
// in any order and may repeat.
std::optional<std::chrono::milliseconds> parseDuration(const std::string& text) {
  // Go-style duration texts: a sequence of decimal numbers with units.
  if (text.empty()) {
    return std::nullopt;
  }
  // Zero is the one number accepted without a unit; "5" fails below because its unit is empty.
  if (text == "0") {
    return std::chrono::milliseconds(0);
  }
  double totalMs = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
      ++i;
    }
    // No digit or dot here means a sign, a space or a unit without its number.
    if (start == i) {
      return std::nullopt;
    }
    char* endp = nullptr;
    const std::string number = text.substr(start, i - start);
    double value = std::strtod(number.c_str(), &endp);
    // The scan above lets several dots through; strtod stops early on "1.2.3" or ".", which leaves
    // text behind and is refused.
    if (endp == nullptr || *endp != '\0') {
      return std::nullopt;
    }
    size_t unitStart = i;
    // Takes all the letters in a row, so "ms" is read as one unit and not as "m" followed by "s".
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    const std::string unit = text.substr(unitStart, i - unitStart);
    double scale = 0;
    if (unit == "ms")
      scale = 1;
    else if (unit == "s")
      scale = 1000;
    else if (unit == "m")
      scale = 60000;
    else if (unit == "h")
      scale = 3600000;
    else if (unit == "us" || unit == "µs")
      scale = 0.001;
    else if (unit == "ns")
      scale = 0.000001;
    else
      return std::nullopt;
    totalMs += value * scale;
  }
  // Adding a half before the cast rounds to the nearest millisecond: "1500us" becomes 2 and
  // "400us" becomes 0. Rounding happens once, on the sum, so small parts still add up.
  return std::chrono::milliseconds(static_cast<long long>(totalMs + 0.5));
}

// The text before the first colon selects the kind and the rest is its argument. Without a colon,
// the head is the whole text and the argument is empty.
std::optional<Fault> parseFault(const std::string& kind) {
  Fault f;
  auto colon = kind.find(':');
  const std::string head = kind.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : kind.substr(colon + 1);
  long long n = 0;
  if (head == "http") {
    // A bare "http" fails here too, because parseInt refuses empty text.
    if (!parseInt(rest, n) || n < 100 || n > 599) return std::nullopt;
    f.kind = Fault::Kind::Http;
    f.code = static_cast<int>(n);
  } else if (head == "rpc") {
    // Only the next colon splits code from message, so "rpc:-32603:a:b" gives code -32603 and
    // message "a:b". "rpc:5" gets the default message, while "rpc:5:" gets an empty one.
    auto c2 = rest.find(':');
    if (!parseInt(rest.substr(0, c2), n)) return std::nullopt;
    f.kind = Fault::Kind::Rpc;
    f.code = static_cast<int>(n);
    f.message = c2 == std::string::npos ? std::string("simulated error") : rest.substr(c2 + 1);
  } else if (head == "slow") {
    auto d = parseDuration(rest);
    if (!d) return std::nullopt;
    f.kind = Fault::Kind::Slow;
    f.delay = *d;
  } else if (colon != std::string::npos) {
    return std::nullopt;
  } else if (head == "malformed") {
    f.kind = Fault::Kind::Malformed;
  } else if (head == "no-result") {
    f.kind = Fault::Kind::NoResult;
  } else if (head == "null-result") {
    f.kind = Fault::Kind::NullResult;
  } else if (head == "bad-type") {
    f.kind = Fault::Kind::BadType;
  } else if (head == "hang") {
    f.kind = Fault::Kind::Hang;
  } else if (head == "drop") {
    f.kind = Fault::Kind::Drop;
  } else {
    return std::nullopt;
  }
  return f;
}

// The method name is not checked against known methods, so a misspelt one is stored without an
// error.
std::string applyFaultSetting(const std::string& setting, std::map<std::string, Fault>& faults) {
  if (setting == "clear") {
    faults.clear();
    return {};
  }
  // Splits at the first equals sign, so an rpc message may itself contain one.
  auto eq = setting.find('=');
  if (eq == std::string::npos || eq == 0) {
    return "fault wants METHOD=KIND, got \"" + setting + "\"";
  }
  const std::string method = setting.substr(0, eq);
  const std::string kind = setting.substr(eq + 1);
  // Clearing a method that has no fault is not an error.
  if (kind.empty()) {
    faults.erase(method);
    return {};
  }
  // Parsed before the table is touched, so an unknown kind leaves the method's earlier fault in
  // place.
  auto f = parseFault(kind);
  if (!f) {
    return "unknown fault kind \"" + kind + "\"";
  }
  faults[method] = *f;
  return {};
}

// Names with values of their own are matched first; everything after the parseBool branch is an
// on/off switch. A new name with other values must go above that branch, or its value is refused
// there.
std::string applyShapeOption(const std::string& setting, Shape& shape) {
  auto eq = setting.find('=');
  if (eq == std::string::npos) {
    return "option wants NAME=VALUE, got \"" + setting + "\"";
  }
  const std::string name = setting.substr(0, eq);
  const std::string value = setting.substr(eq + 1);
  bool flag = false;
  if (name == "time-format") {
    auto tf = parseTimeFormat(value);
    if (!tf) return "unknown time format \"" + value + "\"";
    shape.timeFormat = *tf;
  } else if (name == "load-records") {
    if (value != "grouped" && value != "list") return "load-records wants grouped or list";
    shape.loadRecordsList = value == "list";
  } else if (name == "traffic-names") {
    if (value != "up-down" && value != "out-in") return "traffic-names wants up-down or out-in";
    shape.trafficOutIn = value == "out-in";
  } else if (name == "clock") {
    if (value != "frozen" && value != "live") return "clock wants frozen or live";
    // Stores the instant of the call, so sending clock=frozen again moves the frozen time forward
    // to now.
    shape.frozenNanos = value == "frozen" ? nowUnixNanos() : 0;
  } else if (name == "listed-nodes") {
    // 0 is valid and hides every node; "all" is stored as -1, which visibleTo treats as no limit.
    long long n = 0;
    if (value == "all") {
      shape.listedNodes = -1;
    } else if (!parseInt(value, n) || n < 0 || n > 1000000) {
      return "listed-nodes wants a node count or all";
    } else {
      shape.listedNodes = static_cast<int>(n);
    }
  } else if (name == "down" || name == "up") {
    long long n = 0;
    if (name == "up" && value == "all") {
      shape.downSince.clear();
    } else if (!parseInt(value, n) || n < 0 || n > 1000000) {
      return name + " wants a node index" + (name == "up" ? " or all" : "");
    } else if (name == "up") {
      shape.downSince.erase(static_cast<int>(n));
    } else {
      // try_emplace keeps the first instant when the node is already down, so repeating down=3
      // does not restart its outage. Under a frozen clock the outage begins at the frozen instant,
      // in step with the time of the replies.
      shape.downSince.try_emplace(static_cast<int>(n),
                                  shape.frozenNanos != 0 ? shape.frozenNanos : nowUnixNanos());
    }
  } else if (name == "latency") {
    auto d = parseDuration(value);
    if (!d) return "bad duration \"" + value + "\"";
    shape.latency = *d;
  } else if (!parseBool(value, flag)) {
    return "option " + name + " wants true or false";
  } else if (name == "legacy-permission-error") {
    shape.legacyPermissionError = flag;
  } else if (name == "list-clients") {
    shape.listClients = flag;
  } else if (name == "private-site") {
    shape.privateSite = flag;
  } else if (name == "public-info-method") {
    shape.publicInfoMethod = flag;
  } else if (name == "batches") {
    shape.batches = flag;
  } else if (name == "ping-metric-stats") {
    shape.pingMetricStats = flag;
  } else {
    return "unknown option \"" + name + "\"";
  }
  return {};
}

// Starts from the defaults in Options and stops at the first bad argument with `error` set. A
// repeated flag overrides the earlier one, whereas --fault adds up per method.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    // Accepts "--flag=value" as well as "--flag value". The split is at the first equals sign, so
    // "--fault=public=http:503" leaves "public=http:503" as the value.
    if (arg.rfind("--", 0) == 0) {
      auto eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
    }
    // Fetches the flag's value, if need be from the next argument, and moves `i` on so the loop
    // does not read that one as a flag. Call it only for flags that need a value. The next
    // argument is taken as it is, even if it starts with dashes.
    auto take = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    long long n = 0;
    if (arg == "--port") {
      if (!take()) return std::nullopt;
      if (!parseInt(value, n) || n < 0 || n > 65535) {
        error = "bad port \"" + value + "\"";
        return std::nullopt;
      }
      o.port = static_cast<int>(n);
    } else if (arg == "--nodes") {
      if (!take()) return std::nullopt;
      if (!parseInt(value, n) || n < 0 || n > 1000000) {
        error = "bad node count \"" + value + "\"";
        return std::nullopt;
      }
      o.nodes = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!take()) return std::nullopt;
      if (!parseInt(value, n)) {
        error = "bad seed \"" + value + "\"";
        return std::nullopt;
      }
      // A negative seed is allowed and wraps: -1 becomes the largest 64-bit value.
      o.seed = static_cast<std::uint64_t>(n);
    } else if (arg == "--api-key") {
      if (!take()) return std::nullopt;
      o.apiKey = value;
    } else if (arg == "--latency") {
      if (!take()) return std::nullopt;
      if (auto e = applyShapeOption("latency=" + value, o.shape); !e.empty()) {
        error = e;
        return std::nullopt;
      }
    } else if (arg == "--time-format") {
      if (!take()) return std::nullopt;
      if (auto e = applyShapeOption("time-format=" + value, o.shape); !e.empty()) {
        error = e;
        return std::nullopt;
      }
    } else if (arg == "--load-records") {
      if (!take()) return std::nullopt;
      if (auto e = applyShapeOption("load-records=" + value, o.shape); !e.empty()) {
        error = e;
        return std::nullopt;
      }
    } else if (arg == "--traffic-names") {
      if (!take()) return std::nullopt;
      if (auto e = applyShapeOption("traffic-names=" + value, o.shape); !e.empty()) {
        error = e;
        return std::nullopt;
      }
    } else if (arg == "--listed-nodes") {
      if (!take()) return std::nullopt;
      if (auto e = applyShapeOption("listed-nodes=" + value, o.shape); !e.empty()) {
        error = e;
        return std::nullopt;
      }
    } else if (arg == "--fault") {
      if (!take()) return std::nullopt;
      // Settings apply in order, so "--fault clear" drops the faults given before it and keeps
      // those after it.
      if (auto e = applyFaultSetting(value, o.faults); !e.empty()) {
        error = e;
        return std::nullopt;
      }
    } else if (hasValue) {
      error = "flag " + arg + " takes no value";
      return std::nullopt;
    } else if (arg == "--legacy-permission-error") {
      o.shape.legacyPermissionError = true;
    } else if (arg == "--no-list-clients") {
      o.shape.listClients = false;
    } else if (arg == "--private-site") {
      o.shape.privateSite = true;
    } else if (arg == "--no-public-info-method") {
      o.shape.publicInfoMethod = false;
    } else if (arg == "--no-batches") {
      o.shape.batches = false;
    } else if (arg == "--no-ping-metric-stats") {
      o.shape.pingMetricStats = false;
    } else if (arg == "--health-fixtures") {
      o.healthFixtures = true;
    } else if (arg == "--stop-on-stdin-eof") {
      o.stopOnStdinEof = true;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace komari_sim
