// The client's construction and its remote operations: one JSON-RPC
// exchange each (two for the public information when the first fails), or
// the calls of a round trip in one batch.
#include "komari/client.hpp"

#include <fmt/format.h>

#include <atomic>

#include "base/text.hpp"
#include "komari/decode.hpp"
#include "komari/request_json.hpp"
#include "komari/reply_errors.hpp"
#include "komari/round_trip.hpp"
#include "net/body.hpp"
#include "net/headers.hpp"
#include "net/tls.hpp"
#include "net/url.hpp"

namespace tarn::komari {

namespace {

// Spare bytes behind a reply body; the JSON reader wants 64.
constexpr std::size_t kBodyPadding = 64;

}  // namespace

// The pool sits behind a shared_ptr, so copies of the returned function share one set of sessions,
// which lives as long as the last copy. The deadline is worked out anew from ctx and timeout in
// every call, so the timeout bounds one exchange and not the life of the client.
ExchangeFunc networkExchange(base::Duration timeout, net::Settings settings) {
  auto sessions = std::make_shared<const net::SessionPool>(std::move(settings));
  return [sessions, timeout](const base::Context& ctx,
                             const HTTPRequest& req) -> base::Result<HTTPReply> {
    net::BodyCollector collector(kBodyPadding);
    auto out = sessions->perform(ctx, req, net::Deadline::of(ctx, timeout),
                                 [&](const net::ReplyHead& head, std::string_view piece) {
                                   // Captured by reference, so that the bytes land in the
                                   // collector read below and not in a copy of it.
                                   return collector(head, piece);
                                 });
    if (!out) return base::fail(std::move(out.error()));
    // A reply with an error status still counts as a success at this level; fetch(), sendBatch()
    // and PublicEndpoint() judge the status themselves.
    return HTTPReply{out->status, std::move(collector.body()), std::move(out->redirect)};
  };
}

// The state behind a Client, written while the client is built; afterwards its const methods
// change nothing but singles, which is atomic for that reason. A plain remote call passes through
// rpc(), call(), fetch() and exchange() to the transport, and its body comes back through
// decode(). RoundTrip enters lower down, at fetch() or exchange(), because it keeps bodies
// undecoded until they are asked for.
struct Client::Impl {
  // May carry the user name and password of the given URL; displayURL is the masked form of the
  // same text.
  std::string baseURL;
  std::string displayURL;
  std::string rpcURL;
  std::string publicURL;
  std::string apiKey;
  std::size_t bodyLimit = kReplyLimit;
  std::vector<std::string> extraHeaders;  // whole lines, sent with every request
  base::Duration timeout = 0;  // named in the hint of a time-out
  bool schemeAssumed = false;  // the URL was given without a scheme
  bool plainRemote = false;    // http to a host that is not this machine
  ExchangeFunc transport;
  // Set for good once the server (or something in front of it) has answered
  // a batch with anything but the replies asked for.
  mutable std::atomic<bool> singles{false};

  // Collects what the error builders need to explain a failure. They learn whether a key is set,
  // not the key itself.
  Attempt attempt(std::string_view what, std::string_view url) const {
    return Attempt{what, url, schemeAssumed, !apiKey.empty(), timeout};
  }

  // Adds "Authorization: Bearer <key>" when a key is set.
  void applyAuth(net::Request& req) const {
    if (!apiKey.empty()) req.headers.push_back("Authorization: Bearer " + apiKey);
  }

  // Requests reach the transport through here, which is what gives batches, single calls and the
  // public endpoint the same body limit, extra headers and key. The request is taken by value
  // because it is completed in place. A success means that a reply came, whatever its status.
  base::Result<HTTPReply> exchange(const base::Context& ctx, net::Request req) const {
    req.bodyLimit = bodyLimit;
    req.headers.insert(req.headers.end(), extraHeaders.begin(), extraHeaders.end());
    applyAuth(req);
    return transport(ctx, req);
  }

  // A POST of `body` to the JSON-RPC endpoint.
  net::Request rpcPost(std::string body) const {
    net::Request req;
    req.post = true;
    req.url = rpcURL;
    req.body = std::move(body);
    req.headers = {"Content-Type: application/json", "Accept: application/json",
                   // A small body needs no "100 Continue" round trip.
                   "Expect:"};
    return req;
  }

  // The body of a successful (2xx) reply to one remote call, undecoded.
  base::Result<std::string> fetch(const base::Context& ctx, std::string_view method,
                                  std::string_view params) const {
    // The request is moved into exchange() below, so the attempt is described from method and
    // rpcURL, which both outlive it.
    net::Request req = rpcPost(rpcRequestBody(method, params));
    const Attempt a = attempt(method, rpcURL);
    auto reply = exchange(ctx, std::move(req));
    if (!reply) return base::fail(transportError(a, base::wrap(method, std::move(reply.error()))));
    if (!net::isSuccess(reply->status)) {
      return base::fail(statusError(a, reply->status, reply->body, reply->redirect));
    }
    // The body is a member of the reply and not a local variable, so without the move it would be
    // copied.
    return std::move(reply->body);
  }

  // Decodes the body fetch() returned for `method` into `target`.
  base::Status decode(std::string_view method, std::string& body, DecodeTarget target) const {
    // The body is not const because the decoder may grow it to get its padding. It is needed again
    // after a failure, when decodeError() looks at it.
    if (auto st = decodeRPCReply(method, body, target); !st) {
      return base::fail(decodeError(attempt(method, rpcURL), body, std::move(st.error())));
    }
    return {};
  }

  // The body lives in this frame and is gone on return, so whatever is decoded into target must
  // own its data and not point into the text.
  base::Status call(const base::Context& ctx, std::string_view method, std::string_view params,
                    DecodeTarget target) const {
    auto body = fetch(ctx, method, params);
    if (!body) return base::fail(std::move(body.error()));
    return decode(method, *body, target);
  }

  // One remote call whose result decodes into a fresh T.
  template <class T>
  base::Result<T> rpc(const base::Context& ctx, std::string_view method,
                      std::string_view params = "{}") const {
    // On a failed decode the error alone is returned; anything already written to out is dropped
    // with it.
    T out{};
    if (auto st = call(ctx, method, params, &out); !st) return base::fail(std::move(st.error()));
    return out;
  }
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, because destroying it needs its definition.
Client::~Client() = default;
// A moved-from client has no Impl, so no method may be called on it until another client is
// assigned to it.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

const std::string& Client::BaseURL() const { return impl_->baseURL; }
const std::string& Client::DisplayURL() const { return impl_->displayURL; }
bool Client::HasAPIKey() const { return !impl_->apiKey.empty(); }
// Plain http to a loopback host does not count, since the key then stays on this machine. A
// password inside the URL is not considered.
bool Client::KeyOverPlainHTTP() const { return HasAPIKey() && impl_->plainRemote; }

namespace {

struct NormalisedURL {
  std::string base;
  std::string display;
  bool plainRemote = false;  // plain http to a host that is not this machine
};

base::Result<NormalisedURL> normaliseURL(const std::string& raw) {
  if (base::trimSpace(raw).empty()) return base::fail("empty Komari URL");
  const std::string text = raw.find("://") == std::string::npos ? "https://" + raw : raw;
  // Unknown schemes parse here so that they are refused by name below.
  auto url = net::parseURL(text, /*anyScheme=*/true);
  if (!url) return base::fail(base::wrap("parse Komari URL", std::move(url.error())));
  const std::string scheme = base::toLowerAscii(url->scheme);
  if (scheme != "http" && scheme != "https") {
    return base::fail("unsupported scheme " + base::quote(scheme));
  }
  // The endpoint paths appended later begin with a slash, so one kept here would give
  // "//api/rpc2". A path of nothing but slashes ends up empty.
  std::string path = url->path;
  while (!path.empty() && path.back() == '/') path.pop_back();

  std::string user;
  // A password is kept only along with a user: "me" and "pw" give "me:pw@", and no user gives an
  // empty prefix.
  if (url->user) {
    user = *url->user;
    if (url->password) user += ":" + *url->password;
    user += "@";
  }
  std::string hostPort = url->host;
  if (url->port) hostPort += ":" + *url->port;

  NormalisedURL out;
  out.base = scheme + "://" + user + hostPort + path;
  // The password never appears where the URL is shown.
  out.display = net::maskUserInfo(out.base);
  out.plainRemote = scheme == "http" && !net::isLoopbackHost(url->host);
  return out;
}

// The extra headers as lines, each checked before anything is sent.
base::Result<std::vector<std::string>> headerLines(const ClientOptions& options,
                                                   bool hasAPIKey) {
  // Stops at the first header that fails, so the caller gets either the full list or one error.
  std::vector<std::string> lines;
  for (const auto& [rawName, rawValue] : options.headers) {
    const std::string_view name = base::trimSpace(rawName);
    const std::string_view value = base::trimSpace(rawValue);
    if (!net::isHeaderName(name)) {
      return base::fail("invalid header name " + net::shownHeaderName(name) +
                        ": a name is letters, digits and !#$%&'*+-.^_`|~");
    }
    // A line break in a value would end the header early and turn the rest of the value into
    // further header lines.
    if (net::hasControl(value)) {
      return base::fail("invalid value for header " + base::quote(name) +
                        ": it contains a line break or another control character");
    }
    // Header names ignore case, hence the lower-casing. Without a key the user's own Authorization
    // line is allowed; with one, applyAuth() would add a second.
    if (hasAPIKey && base::toLowerAscii(name) == "authorization") {
      return base::fail("header \"Authorization\" cannot be used together with an API key");
    }
    lines.push_back(std::string(name) + ": " + std::string(value));
  }
  return lines;
}

}  // namespace

// Checks the URL, key, headers and CA file in that order and reports the first that fails, before
// any Impl exists. No request is sent, so a success says nothing about the server.
base::Result<Client> NewClient(const ClientOptions& options) {
  auto url = normaliseURL(options.url);
  if (!url) return base::fail(std::move(url.error()));
  const std::string_view key = base::trimSpace(options.apiKey);
  // The key becomes part of a header line, so it is held to the same rule as the header values.
  if (net::hasControl(key)) {
    return base::fail("invalid API key: it contains a line break or another control character");
  }
  auto headers = headerLines(options, !key.empty());
  if (!headers) return base::fail(std::move(headers.error()));
  auto trusted = net::trustSettings(options.caFile);
  if (!trusted) return base::fail(std::move(trusted.error()));
  auto impl = std::make_unique<Client::Impl>();
  // Zero or a negative timeout means ten seconds. The adjusted value goes to the transport as
  // well, so the time named in a hint is the one that was applied.
  impl->timeout = options.timeout > 0 ? options.timeout : 10 * base::kSecond;
  impl->transport = networkExchange(impl->timeout, std::move(*trusted));
  impl->schemeAssumed = options.url.find("://") == std::string::npos;
  impl->bodyLimit = options.bodyLimit;
  impl->extraHeaders = std::move(*headers);
  impl->baseURL = std::move(url->base);
  impl->displayURL = std::move(url->display);
  impl->plainRemote = url->plainRemote;
  impl->rpcURL = impl->baseURL + "/api/rpc2";
  impl->publicURL = impl->baseURL + "/api/public";
  // The key is a trimmed view into the options, so the client takes its own copy.
  impl->apiKey = std::string(key);
  return Client(std::move(impl));
}

// The CA file, extra headers and body limit stay at the defaults of ClientOptions.
base::Result<Client> NewClientWithOptions(const std::string& baseURL, const std::string& apiKey,
                                          base::Duration timeout) {
  ClientOptions options;
  options.url = baseURL;
  options.apiKey = apiKey;
  options.timeout = timeout;
  return NewClient(options);
}

// The URL and key go through the same checks as for a network client. The timeout of 0 becomes ten
// seconds in NewClient(), but here it merely appears in hints: the given function replaces the
// transport that would have enforced it.
base::Result<Client> NewClientWithExchange(const std::string& baseURL, const std::string& apiKey,
                                           ExchangeFunc exchange) {
  auto client = NewClientWithOptions(baseURL, apiKey, 0);
  if (client) client->impl_->transport = std::move(exchange);
  return client;
}

base::Result<VersionInfo> Client::Version(const base::Context& ctx) const {
  return impl_->rpc<VersionInfo>(ctx, "common:getVersion");
}

base::Result<MeInfo> Client::Me(const base::Context& ctx) const {
  return impl_->rpc<MeInfo>(ctx, "common:getMe");
}

base::Result<std::string> Client::RPCVersion(const base::Context& ctx) const {
  // This call sends null as its params in place of the default empty object.
  return impl_->rpc<std::string>(ctx, "rpc.version", "null");
}

base::Result<std::vector<std::string>> Client::Methods(const base::Context& ctx,
                                                       bool internal) const {
  return impl_->rpc<std::vector<std::string>>(ctx, "rpc.methods",
                                              ParamsObject().add("internal", internal).json());
}

base::Result<NodeMap> Client::Nodes(const base::Context& ctx) const {
  return impl_->rpc<NodeMap>(ctx, "common:getNodes");
}

base::Result<NodeMap> Client::AdminClients(const base::Context& ctx) const {
  return impl_->rpc<NodeMap>(ctx, "admin:listClients");
}

void fillTrafficTotals(StatusMap& statuses) {
  // Some servers name the traffic totals "net_total_out" and "net_total_in".
  for (auto& [uuid, status] : statuses) {
    // A total is replaced only when it is zero, and the two directions are judged apart. With an
    // alias of 500, a total of 0 becomes 500 while a total of 300 stays.
    if (status.NetTotalUp == 0 && status.NetTotalUpAlias > 0) {
      status.NetTotalUp = status.NetTotalUpAlias;
    }
    if (status.NetTotalDown == 0 && status.NetDownAlias > 0) {
      status.NetTotalDown = status.NetDownAlias;
    }
  }
}

base::Result<StatusMap> Client::LatestStatus(const base::Context& ctx) const {
  auto out = impl_->rpc<StatusMap>(ctx, "common:getNodesLatestStatus");
  if (out) fillTrafficTotals(*out);
  return out;
}

namespace {

std::string recentParams(const std::string& uuid) {
  return ParamsObject().add("uuid", std::string_view(uuid)).json();
}

// Hours of zero or less are sent as 1, and an empty load type as "all". A maxCount of 0 leaves the
// field out; any other value, even a negative one, is sent as it is.
std::string loadParams(const std::string& uuid, std::int64_t hours, const std::string& loadType,
                       std::int64_t maxCount) {
  ParamsObject params;
  params.add("type", "load")
      .add("uuid", std::string_view(uuid))
      .add("hours", hours > 0 ? hours : std::int64_t{1})
      .add("load_type", loadType.empty() ? std::string_view("all") : std::string_view(loadType));
  if (maxCount != 0) params.add("maxCount", maxCount);
  return params.json();
}

std::string pingParams(const std::string& uuid, std::int64_t hours, std::int64_t taskID,
                       std::int64_t maxCount) {
  ParamsObject params;
  params.add("type", "ping")
      .add("uuid", std::string_view(uuid))
      .add("hours", hours > 0 ? hours : std::int64_t{1});
  // Only 0 leaves the task out. The -1 that History() passes is sent to the server as a value.
  if (taskID != 0) params.add("task_id", taskID);
  if (maxCount != 0) params.add("maxCount", maxCount);
  return params.json();
}

// Reply `i` of a round trip, decoded into a fresh T.
template <class T>
base::Result<T> takeReply(RoundTrip& round, std::size_t i) {
  // take() empties the slot, so a second call for the same index gives an error and not the reply
  // again.
  auto body = round.take(i);
  if (!body) return base::fail(std::move(body.error()));
  T out{};
  if (auto st = round.decode(i, *body, &out); !st) return base::fail(std::move(st.error()));
  return out;
}

}  // namespace

base::Result<RecentStatusResp> Client::RecentStatus(const base::Context& ctx,
                                                    const std::string& uuid) const {
  return impl_->rpc<RecentStatusResp>(ctx, "common:getNodeRecentStatus", recentParams(uuid));
}

base::Result<LoadRecordsResp> Client::LoadRecords(const base::Context& ctx,
                                                  const std::string& uuid, std::int64_t hours,
                                                  const std::string& loadType,
                                                  std::int64_t maxCount) const {
  return impl_->rpc<LoadRecordsResp>(ctx, "common:getRecords",
                                     loadParams(uuid, hours, loadType, maxCount));
}

base::Result<PingRecordsResp> Client::PingRecords(const base::Context& ctx,
                                                  const std::string& uuid, std::int64_t hours,
                                                  std::int64_t taskID,
                                                  std::int64_t maxCount) const {
  return impl_->rpc<PingRecordsResp>(ctx, "common:getRecords",
                                     pingParams(uuid, hours, taskID, maxCount));
}

// Each part of the result carries its own value or error, so a failure of the ping records does
// not lose the load records. With hours of zero or less just the recent status is asked for, and
// load and ping stay as NodeHistory sets them up.
NodeHistory Client::History(const base::Context& ctx, const std::string& uuid,
                            std::int64_t hours, std::int64_t maxCount) const {
  std::vector<BatchCall> calls{{"common:getNodeRecentStatus", recentParams(uuid)}};
  if (hours > 0) {
    calls.push_back({"common:getRecords", loadParams(uuid, hours, "all", maxCount)});
    calls.push_back({"common:getRecords", pingParams(uuid, hours, -1, maxCount)});
  }
  // Nothing is sent yet; the first takeReply() starts the exchange. The indexes used below follow
  // the order in which the calls were pushed, so the two must change together.
  RoundTrip round(*this, ctx, std::move(calls));
  NodeHistory out;
  out.recent = takeReply<RecentStatusResp>(round, 0);
  if (hours > 0) {
    out.load = takeReply<LoadRecordsResp>(round, 1);
    out.ping = takeReply<PingRecordsResp>(round, 2);
  }
  return out;
}

base::Result<PublicInfo> Client::GetPublicInfo(const base::Context& ctx) const {
  // Any failure leads to the second request, a time-out included. The first error is dropped, so
  // if both fail the caller sees that of the public endpoint.
  if (auto viaRPC = impl_->rpc<PublicInfo>(ctx, "common:getPublicInfo")) return viaRPC;
  return PublicEndpoint(ctx);
}

base::Result<PublicInfo> Client::PublicEndpoint(const base::Context& ctx) const {
  // Older servers and private sites still answer the public endpoint.
  net::Request req;
  req.url = impl_->publicURL;
  req.headers = {"Accept:"};  // no Accept header at all
  const Attempt a = impl_->attempt("GET /api/public", impl_->publicURL);
  // Goes through exchange(), so the key and the extra headers are sent to the public endpoint too.
  auto reply = impl_->exchange(ctx, std::move(req));
  if (!reply) {
    return base::fail(transportError(a, base::wrap("GET /api/public", std::move(reply.error()))));
  }
  if (!net::isSuccess(reply->status)) {
    return base::fail(statusError(a, reply->status, reply->body, reply->redirect));
  }
  PublicEnvelope envelope;
  if (auto st = decodePublicEnvelope(reply->body, envelope); !st) {
    return base::fail(
        decodeError(a, reply->body, base::wrap("decode /api/public", std::move(st.error()))));
  }
  // An empty status is let through; a different text than "success" makes the envelope's message
  // the error.
  if (!envelope.status.empty() && envelope.status != "success") {
    return base::fail("GET /api/public: " + envelope.message);
  }
  return envelope.data;
}

// Takes over the calls without sending them; answer() does that on first need. The counter starts
// at the number of calls and reaches zero when the last slot is released.
RoundTrip::RoundTrip(const Client& client, const base::Context& ctx, std::vector<BatchCall> calls)
    : client_(client), ctx_(ctx), unreleased_(calls.size()) {
  slots_.reserve(calls.size());
  for (auto& call : calls) {
    Slot& slot = slots_.emplace_back();
    // The method in a call is a view, so the text of the name must outlive the round trip; the
    // params move in with the call.
    slot.call = std::move(call);
  }
}

// Ends in one of three ways. A transport failure gives every slot an error, a usable answer gives
// every slot a view into batch_, and anything else, a status outside 2xx included, leaves the
// slots unanswered and sets singles, so that answer() goes on with single calls.
void RoundTrip::sendBatch() {
  const Client::Impl& impl = *client_.impl_;
  std::vector<BatchCall> calls;
  calls.reserve(slots_.size());
  // Copied, since the slots still need their calls for the fallback and for decode(). All slots go
  // in, which keeps id i + 1 the number of slot i.
  for (const Slot& s : slots_) calls.push_back(s.call);
  ++exchanges_;
  auto reply = impl.exchange(ctx_, impl.rpcPost(batchRequestBody(calls)));
  const base::Time at = base::now();
  if (!reply) {
    for (Slot& s : slots_) {
      const Attempt a = impl.attempt(s.call.method, impl.rpcURL);
      // The error is copied because every slot needs its own; moving it would leave nothing for
      // the second.
      s.err = transportError(a, base::wrap(s.call.method, base::Error(reply.error())));
      // Marked done, so the calls are not tried again one by one. singles stays untouched, as a
      // broken connection does not show whether the server takes batches.
      s.done = true;
      s.at = at;
    }
    return;
  }
  if (net::isSuccess(reply->status)) {
    // Moved into the member before it is split, because the views must point into the string that
    // stays. Moving a string later can change where its bytes are.
    batch_ = std::move(reply->body);
    if (auto replies = splitBatchReply(batch_, slots_.size())) {
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].inBatch = (*replies)[i];
        slots_[i].done = true;
        slots_[i].at = at;
      }
      return;
    }
    // Swapping with a fresh string gives the memory back, where clear() may keep it.
    std::string().swap(batch_);
  }
  // Not the answer of a server that takes batches: one call at a time from
  // here on, for this round trip and every later one.
  impl.singles.store(true, std::memory_order_relaxed);
}

// Makes sure that slot i holds a reply or an error, and does nothing when it already does. One
// successful batch fills the other slots as well, so later calls for them send nothing.
void RoundTrip::answer(std::size_t i) {
  Slot& slot = slots_[i];
  if (slot.done) return;
  const Client::Impl& impl = *client_.impl_;
  // A lone call gains nothing from a batch. Relaxed order is enough because the flag guards no
  // other data; seeing it late costs one needless batch.
  if (!batchTried_ && slots_.size() > 1 && !impl.singles.load(std::memory_order_relaxed)) {
    batchTried_ = true;
    sendBatch();
    // Still unanswered means that the batch was not accepted, and this call now goes out alone.
    // Three calls can thus take four exchanges: the batch and three single ones.
    if (slot.done) return;
  }
  batchTried_ = true;
  ++exchanges_;
  auto body = impl.fetch(ctx_, slot.call.method, slot.call.params);
  slot.at = base::now();
  slot.done = true;
  if (body) {
    slot.own = std::move(*body);
  } else {
    slot.err = std::move(body.error());
  }
}

void RoundTrip::release(std::size_t i) {
  Slot& slot = slots_[i];
  // Makes a repeated release harmless: a drop() after a take() must not lower the counter twice.
  if (slot.gone) return;
  slot.gone = true;
  std::string().swap(slot.own);
  slot.inBatch = {};
  // The views of the other slots point into batch_, so it can go only with the last of them. One
  // slot neither taken nor dropped keeps the whole body in memory for the life of the round trip.
  if (--unreleased_ == 0) std::string().swap(batch_);
}

// Hands the reply or the error over to the caller and releases the slot. Use peek() first if the
// text is needed twice.
base::Result<std::string> RoundTrip::take(std::size_t i) {
  answer(i);
  Slot& slot = slots_[i];
  if (slot.gone) return base::fail(std::string(slot.call.method) + ": reply already taken");
  base::Result<std::string> out;
  if (slot.err) {
    out = base::fail(std::move(*slot.err));
    slot.err.reset();
  } else if (!slot.inBatch.empty()) {
    // Room for the JSON reader's padding, so that decoding does not regrow it.
    std::string copy;
    // A reply of 1000 bytes reserves 1064.
    copy.reserve(slot.inBatch.size() + kBodyPadding);
    copy.append(slot.inBatch);
    out = std::move(copy);
  } else {
    // An empty view means the call was answered on its own, since a reply found in a batch is at
    // least an object. The text is then moved out and not copied.
    out = std::move(slot.own);
  }
  // Has to follow the copy above: releasing the last slot frees the text that inBatch points into.
  release(i);
  return out;
}

// Leaves the slot as it is, copying an error where take() moves it, so it can be repeated. The
// view must not be used once reply i has been taken or dropped.
base::Result<std::string_view> RoundTrip::peek(std::size_t i) {
  answer(i);
  const Slot& slot = slots_[i];
  if (slot.gone) return base::fail(std::string(slot.call.method) + ": reply already taken");
  if (slot.err) return base::fail(*slot.err);
  return slot.inBatch.empty() ? std::string_view(slot.own) : slot.inBatch;
}

// Sends nothing, even when the call has not been answered yet.
void RoundTrip::drop(std::size_t i) { release(i); }

// Works after take() too, as it needs just the method name, which release() leaves in the slot.
// The body is the caller's own.
base::Status RoundTrip::decode(std::size_t i, std::string& body, DecodeTarget target) const {
  return client_.impl_->decode(slots_[i].call.method, body, target);
}

}  // namespace tarn::komari
