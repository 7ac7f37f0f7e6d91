// Command-line options of the simulated Komari server and the fault table.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace komari_sim {

/// How timestamps are written in replies.
enum class TimeFormat {
  UtcNanos,  // "2026-07-17T01:02:03.123456789Z", current servers
  Offset,    // "2026-07-17T09:02:03+08:00", servers before 1.2.7
  Space,     // "2026-07-17 09:02:03.123+08:00"
};

/// The reply shapes that differ between server versions; they can be flipped
/// at run time through the control endpoint, so they live apart from the
/// start-up-only options.
struct Shape {
  TimeFormat timeFormat = TimeFormat::UtcNanos;
  bool loadRecordsList = false;          // flat list instead of grouped by uuid
  bool trafficOutIn = false;             // net_total_out/net_total_in names
  bool legacyPermissionError = false;    // {"code":401,"message":"Unauthorized"}
  bool listClients = true;               // admin:listClients is registered
  bool privateSite = false;              // guests get HTTP 401 on /api/rpc2
  bool publicInfoMethod = true;          // common:getPublicInfo is registered
  bool batches = true;                   // JSON arrays are answered; false: refused with HTTP 400
  bool pingMetricStats = true;           // public:getPingMetricStats is registered
  int listedNodes = -1;                  // only the first N nodes exist; -1: the whole fleet
  std::chrono::milliseconds latency{0};  // added once to every exchange (a batch is one)
  std::int64_t frozenNanos = 0;          // replies as of this instant; 0: wall time
  // Nodes taken down at run time (down=INDEX): node index to the instant,
  // in Unix nanoseconds, from which they read as offline.
  std::map<int, std::int64_t> downSince;
};

/// What a fault does to the reply of one method.
struct Fault {
  enum class Kind { Http, Rpc, Malformed, NoResult, NullResult, BadType, Slow, Hang, Drop };
  Kind kind = Kind::Http;
  int code = 500;                      // Http: status; Rpc: error code
  std::string message;                 // Rpc: error message
  std::chrono::milliseconds delay{0};  // Slow
};

/// Everything given on the command line.
struct Options {
  int port = 0;
  int nodes = 12;
  std::uint64_t seed = 1;
  std::string apiKey;
  Shape shape;
  std::map<std::string, Fault> faults;  // key: method name, "public" or "*"
  /// Append the fixture nodes of quotas and billing (see fleet.cpp).
  bool healthFixtures = false;
  /// Stop once standard input reaches its end: a parent holding the other end
  /// of a pipe stops the simulator by ending, even when it crashes.
  bool stopOnStdinEof = false;
};

/// Parses a duration text such as "50ms", "2s", "1m30s" or "1.5s".
std::optional<std::chrono::milliseconds> parseDuration(const std::string& text);

/// Parses a fault kind ("http:503", "rpc:-32603:boom", "slow:2s", "hang", ...).
/// Returns nothing when the text is not a fault kind.
std::optional<Fault> parseFault(const std::string& kind);

/// Applies "METHOD=KIND" (or "METHOD=" to clear, "clear" to clear all) to the
/// fault table. Returns an error text, empty on success.
std::string applyFaultSetting(const std::string& setting, std::map<std::string, Fault>& faults);

/// Applies "NAME=VALUE" to the reply shapes, with NAME one of the switch names
/// of the command line without dashes (time-format, load-records,
/// traffic-names, legacy-permission-error, list-clients, private-site,
/// public-info-method, batches, ping-metric-stats, latency, listed-nodes),
/// clock=frozen (every reply as of now, so that two clients see the same
/// figures) and clock=live, down=INDEX (the node reads as offline from now
/// on) and up=INDEX or up=all (back as it was). Returns an error text, empty
/// on success.
std::string applyShapeOption(const std::string& setting, Shape& shape);

/// Parses the command line; on failure returns the message to print.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace komari_sim
