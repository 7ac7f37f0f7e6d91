#pragma once
// One HTTP exchange over libcurl, shared by the Komari client and the
// updater: header lines checked before they are sent, a cap on every reply
// body, callbacks that never let an exception into curl, a time-out and
// prompt ends for cancelled or expired contexts, proxies and TLS trust set
// the same way for every request.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"

namespace tarn::net {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// What every exchange of one client shares.
struct Settings {
  // A PEM bundle trusted instead of the system's certificates; empty for
  // the system's (see tls.hpp for where they come from).
  std::string caFile;
  // Without a bundle: a folder of certificates under their subject-hash
  // names trusted instead of the system's; empty for the system's own.
  std::string caDir{};
};

// One request. `headers` are whole header lines ("Accept: ...", or
// "Accept:" to leave out a header the library would add by itself).
struct Request {
  bool post = false;
  std::string url;
  std::string body;
  std::vector<std::string> headers;
  // The largest reply body accepted; a larger one (announced or received)
  // fails the exchange with "reply larger than <limit>".
  std::size_t bodyLimit = 256 * kMiB;
};

// The start of a reply, as known when its body begins.
struct ReplyHead {
  long status = 0;
  std::int64_t announcedLength = -1;  // Content-Length, or -1 when not given
};

// Receives the reply body piece by piece, in order; returns false to stop
// reading (the exchange then ends without error). It may throw: the
// exception is caught before it reaches curl and fails the exchange.
using BodyHandler = std::function<bool(const ReplyHead& head, std::string_view piece)>;

// How an exchange ended.
struct Outcome {
  long status = 0;
  std::string redirect;  // the Location of a redirect reply, as an absolute URL
  bool stopped = false;  // the handler asked to stop reading
};

// When an exchange must end: the earlier of a time-out and the context's
// deadline.
struct Deadline {
  std::optional<base::Clock::time_point> at;
  bool contextBound = false;  // `at` is the context's: expiry reads as its error

  // From now: `timeout` (none when zero or less) or the context's deadline,
  // whichever comes first.
  static Deadline of(const base::Context& ctx, base::Duration timeout);
};

// An easy handle inside its own multi handle. The multi handle owns the
// connection cache, so connections stay open between exchanges of a
// session; driving the transfer ourselves lets us look at the context
// between waits. One thread at a time.
class Session {
 public:
  explicit Session(Settings settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Makes one exchange. Fails with the library's message, "reply larger than
  // N MiB", "invalid value for header \"Name\"", or the context's error (kind
  // kept) once it ended; the caller puts the URL or method in front.
  base::Result<Outcome> perform(const base::Context& ctx, const Request& req,
                                const Deadline& deadline, const BodyHandler& onBody);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  Settings settings_;
  std::string noProxy_;
};

// Sessions shared by several threads: each exchange borrows an idle one (the
// most recently used first, so that a sequence of calls on one thread stays
// on one connection) or makes a new one.
class SessionPool {
 public:
  explicit SessionPool(Settings settings);
  ~SessionPool();
  SessionPool(const SessionPool&) = delete;
  SessionPool& operator=(const SessionPool&) = delete;

  base::Result<Outcome> perform(const base::Context& ctx, const Request& req,
                                const Deadline& deadline, const BodyHandler& onBody) const;

 private:
  Settings settings_;
  mutable std::mutex mu_;
  mutable std::vector<std::unique_ptr<Session>> idle_;
};

}  // namespace tarn::net
