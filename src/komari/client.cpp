// The client's construction and its remote operations, one JSON-RPC
// exchange each (two for the public information when the first fails).
#include "komari/client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/text.hpp"
#include "komari/decode.hpp"
#include "komari/http_transport.hpp"
#include "komari/request_json.hpp"

namespace tarn::komari {

struct Client::Impl {
  std::string baseURL;
  std::string displayURL;
  std::string rpcURL;
  std::string publicURL;
  std::string apiKey;
  Transport transport;
  ExchangeFunc replacement;  // used instead of the transport when set

  explicit Impl(base::Duration timeout) : transport(timeout) {}

  base::Result<HTTPReply> exchange(const base::Context& ctx, const HTTPRequest& req) const {
    return replacement ? replacement(ctx, req) : transport.exchange(ctx, req);
  }

  // Adds "Authorization: Bearer <key>" when a key is set.
  void applyAuth(HTTPRequest& req) const {
    if (!apiKey.empty()) req.headers.push_back("Authorization: Bearer " + apiKey);
  }

  base::Status call(const base::Context& ctx, std::string_view method, std::string_view params,
                    DecodeTarget target) const {
    HTTPRequest req;
    req.post = true;
    req.url = rpcURL;
    req.body = rpcRequestBody(method, params);
    req.headers = {"Content-Type: application/json", "Accept: application/json",
                   // A small body needs no "100 Continue" round trip.
                   "Expect:"};
    applyAuth(req);
    auto reply = exchange(ctx, req);
    if (!reply) return base::fail(base::wrap(method, std::move(reply.error())));
    if (reply->status < 200 || reply->status > 299) {
      return base::fail(fmt::format("{}: HTTP {}", method, reply->status));
    }
    return decodeRPCReply(method, reply->body, target);
  }
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

const std::string& Client::BaseURL() const { return impl_->baseURL; }
const std::string& Client::DisplayURL() const { return impl_->displayURL; }
bool Client::HasAPIKey() const { return !impl_->apiKey.empty(); }

namespace {

struct URLHandle {
  CURLU* h = curl_url();
  ~URLHandle() { curl_url_cleanup(h); }
  // Returns the part as written in the URL (not decoded), or empty when absent.
  std::string part(CURLUPart which) const {
    char* value = nullptr;
    if (curl_url_get(h, which, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string out(value);
    curl_free(value);
    return out;
  }
  bool has(CURLUPart which) const {
    char* value = nullptr;
    const bool present = curl_url_get(h, which, &value, 0) == CURLUE_OK;
    curl_free(value);
    return present;
  }
};

struct NormalisedURL {
  std::string base;
  std::string display;
};

base::Result<NormalisedURL> normaliseURL(const std::string& raw) {
  if (base::trimSpace(raw).empty()) return base::fail("empty Komari URL");
  const std::string text = raw.find("://") == std::string::npos ? "https://" + raw : raw;
  URLHandle url;
  if (url.h == nullptr) return base::fail("parse Komari URL: out of memory");
  // Unknown schemes parse here so that they are refused by name below.
  if (CURLUcode rc = curl_url_set(url.h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return base::fail(std::string("parse Komari URL: ") + curl_url_strerror(rc));
  }
  const std::string scheme = base::toLowerAscii(url.part(CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") {
    return base::fail("unsupported scheme " + base::quote(scheme));
  }
  std::string path = url.part(CURLUPART_PATH);
  while (!path.empty() && path.back() == '/') path.pop_back();

  std::string user;
  std::string shownUser;
  if (url.has(CURLUPART_USER)) {
    user = url.part(CURLUPART_USER);
    shownUser = user;
    if (url.has(CURLUPART_PASSWORD)) {
      user += ":" + url.part(CURLUPART_PASSWORD);
      // The password never appears where the URL is shown.
      shownUser += ":xxxxx";
    }
    user += "@";
    shownUser += "@";
  }
  std::string hostPort = url.part(CURLUPART_HOST);
  if (url.has(CURLUPART_PORT)) hostPort += ":" + url.part(CURLUPART_PORT);

  NormalisedURL out;
  out.base = scheme + "://" + user + hostPort + path;
  out.display = scheme + "://" + shownUser + hostPort + path;
  return out;
}

}  // namespace

base::Result<Client> NewClientWithOptions(const std::string& baseURL, const std::string& apiKey,
                                          base::Duration timeout) {
  auto url = normaliseURL(baseURL);
  if (!url) return base::fail(std::move(url.error()));
  auto impl = std::make_unique<Client::Impl>(timeout > 0 ? timeout : 10 * base::kSecond);
  impl->baseURL = std::move(url->base);
  impl->displayURL = std::move(url->display);
  impl->rpcURL = impl->baseURL + "/api/rpc2";
  impl->publicURL = impl->baseURL + "/api/public";
  impl->apiKey = std::string(base::trimSpace(apiKey));
  return Client(std::move(impl));
}

base::Result<Client> NewClientWithExchange(const std::string& baseURL, const std::string& apiKey,
                                           ExchangeFunc exchange) {
  auto client = NewClientWithOptions(baseURL, apiKey, 0);
  if (client) client->impl_->replacement = std::move(exchange);
  return client;
}

base::Result<VersionInfo> Client::Version(const base::Context& ctx) const {
  VersionInfo out;
  if (auto st = impl_->call(ctx, "common:getVersion", "{}", &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<MeInfo> Client::Me(const base::Context& ctx) const {
  MeInfo out;
  if (auto st = impl_->call(ctx, "common:getMe", "{}", &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<std::string> Client::RPCVersion(const base::Context& ctx) const {
  std::string out;
  if (auto st = impl_->call(ctx, "rpc.version", "null", &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<std::vector<std::string>> Client::Methods(const base::Context& ctx,
                                                       bool internal) const {
  std::vector<std::string> out;
  const std::string params = ParamsObject().add("internal", internal).json();
  if (auto st = impl_->call(ctx, "rpc.methods", params, &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<NodeMap> Client::Nodes(const base::Context& ctx) const {
  NodeMap out;
  if (auto st = impl_->call(ctx, "common:getNodes", "{}", &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<NodeMap> Client::AdminClients(const base::Context& ctx) const {
  NodeMap out;
  if (auto st = impl_->call(ctx, "admin:listClients", "{}", &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<StatusMap> Client::LatestStatus(const base::Context& ctx) const {
  StatusMap out;
  if (auto st = impl_->call(ctx, "common:getNodesLatestStatus", "{}", &out); !st) {
    return base::fail(std::move(st.error()));
  }
  // Some servers name the traffic totals "net_total_out" and "net_total_in".
  for (auto& [uuid, status] : out) {
    if (status.NetTotalUp == 0 && status.NetTotalUpAlias > 0) {
      status.NetTotalUp = status.NetTotalUpAlias;
    }
    if (status.NetTotalDown == 0 && status.NetDownAlias > 0) {
      status.NetTotalDown = status.NetDownAlias;
    }
  }
  return out;
}

base::Result<RecentStatusResp> Client::RecentStatus(const base::Context& ctx,
                                                    const std::string& uuid) const {
  RecentStatusResp out;
  const std::string params = ParamsObject().add("uuid", std::string_view(uuid)).json();
  if (auto st = impl_->call(ctx, "common:getNodeRecentStatus", params, &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<LoadRecordsResp> Client::LoadRecords(const base::Context& ctx,
                                                  const std::string& uuid, std::int64_t hours,
                                                  const std::string& loadType,
                                                  std::int64_t maxCount) const {
  ParamsObject params;
  params.add("type", "load")
      .add("uuid", std::string_view(uuid))
      .add("hours", hours > 0 ? hours : std::int64_t{1})
      .add("load_type", loadType.empty() ? std::string_view("all") : std::string_view(loadType));
  if (maxCount != 0) params.add("maxCount", maxCount);
  LoadRecordsResp out;
  if (auto st = impl_->call(ctx, "common:getRecords", params.json(), &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<PingRecordsResp> Client::PingRecords(const base::Context& ctx,
                                                  const std::string& uuid, std::int64_t hours,
                                                  std::int64_t taskID,
                                                  std::int64_t maxCount) const {
  ParamsObject params;
  params.add("type", "ping")
      .add("uuid", std::string_view(uuid))
      .add("hours", hours > 0 ? hours : std::int64_t{1});
  if (taskID != 0) params.add("task_id", taskID);
  if (maxCount != 0) params.add("maxCount", maxCount);
  PingRecordsResp out;
  if (auto st = impl_->call(ctx, "common:getRecords", params.json(), &out); !st) {
    return base::fail(std::move(st.error()));
  }
  return out;
}

base::Result<PublicInfo> Client::GetPublicInfo(const base::Context& ctx) const {
  PublicInfo viaRPC;
  if (impl_->call(ctx, "common:getPublicInfo", "{}", &viaRPC)) return viaRPC;

  // Older servers and private sites still answer the public endpoint.
  HTTPRequest req;
  req.url = impl_->publicURL;
  req.headers = {"Accept:"};  // no Accept header at all
  impl_->applyAuth(req);
  auto reply = impl_->exchange(ctx, req);
  if (!reply) return base::fail(base::wrap("GET /api/public", std::move(reply.error())));
  if (reply->status < 200 || reply->status > 299) {
    return base::fail(fmt::format("GET /api/public: HTTP {}", reply->status));
  }
  PublicEnvelope envelope;
  if (auto st = decodePublicEnvelope(reply->body, envelope); !st) {
    return base::fail(base::wrap("decode /api/public", std::move(st.error())));
  }
  if (!envelope.status.empty() && envelope.status != "success") {
    return base::fail("GET /api/public: " + envelope.message);
  }
  return envelope.data;
}

}  // namespace tarn::komari
