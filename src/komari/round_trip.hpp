#pragma once
// The remote calls of one refresh (or one detail fetch), sent as one JSON-RPC
// batch where the server answers batches, else one exchange each.
//
// A reply is exchanged when it is first asked for: the first one asked for
// sends the whole batch, and from then on every reply is at hand. A server
// (or a proxy in front of it) that answers the batch with anything but an
// array of the replies in the shape asked for (an error object, an HTTP
// error, a single object, replies missing or repeated, a page of HTML)
// switches the client to single exchanges for the rest of its life; the
// replies are then asked for one at a time, as they are taken, so nothing is
// lost to the attempt. A transport failure of the batch (no connection, the
// time-out, a cancelled context, a reply over the client's cap) is every
// call's failure, each under its own method name, as a single exchange would
// have failed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/result.hpp"
#include "base/time.hpp"
#include "komari/batch_reply.hpp"
#include "komari/decode.hpp"

namespace tarn::komari {

class Client;

class RoundTrip {
 public:
  // The client and the context must outlive the round trip.
  RoundTrip(const Client& client, const base::Context& ctx, std::vector<BatchCall> calls);
  RoundTrip(const RoundTrip&) = delete;
  RoundTrip& operator=(const RoundTrip&) = delete;

  // The reply object to call `i`, undecoded, or the failure of that call with
  // the messages of a single exchange ("<method>: HTTP 500", ...). Each
  // reply is taken once; a batch's text is let go once all are taken.
  base::Result<std::string> take(std::size_t i);
  // The same without taking it (to compare it with an earlier reply, say):
  // valid until it is taken or the round trip ends.
  base::Result<std::string_view> peek(std::size_t i);
  // Lets go of reply `i` unread.
  void drop(std::size_t i);
  // Decodes a reply taken for call `i` into `target`, with the messages of
  // a single call ("<method>: RPC <code>: <message>", ...).
  base::Status decode(std::size_t i, std::string& body, DecodeTarget target) const;

  // When the reply to call `i` arrived; zero before it was asked for.
  base::Time receivedAt(std::size_t i) const { return slots_[i].at; }
  // The exchanges made so far.
  int exchanges() const { return exchanges_; }

 private:
  struct Slot {
    BatchCall call;
    bool done = false;                // answered or failed
    bool gone = false;                // taken or dropped
    std::optional<base::Error> err;   // the call's failure
    std::string own;                  // the reply of a single exchange
    std::string_view inBatch;         // or its place in batch_
    base::Time at{};
  };

  // Makes sure call `i` has its answer.
  void answer(std::size_t i);
  // Sends every call as one batch; leaves the slots unanswered when the
  // server refuses batches.
  void sendBatch();
  void release(std::size_t i);

  const Client& client_;
  const base::Context& ctx_;
  std::vector<Slot> slots_;
  bool batchTried_ = false;
  std::string batch_;  // the batch answer the slots' replies lie in
  std::size_t unreleased_ = 0;
  int exchanges_ = 0;
};

}  // namespace tarn::komari
