/*
 * Turns the body of a JSON-RPC POST into calls and each call into a complete reply object.
 * parseBody checks the envelope and yields either calls or one HTTP 400 reply for the whole body;
 * runCall then takes one call through registration, permission and parameter checks before it
 * picks a handler. Failures in runCall become error objects for that call alone, so the other
 * elements of a batch are still answered. Ids, params and results travel between these steps as
 * raw JSON text. The methods on offer depend on the Shape, which registeredMethods translates into
 * names.
 */
#include "rpc.hpp"

#include <simdjson.h>

#include <algorithm>

#include "json_writer.hpp"
#include "methods.hpp"

namespace komari_sim {
namespace {

constexpr const char* kVersion = "1.4.3";
constexpr const char* kHash = "8c1d2f0b5e7a4c3d9b6e1f2a0c4d8e7b3a5f9c21";

// The error object carries no id, unlike the one from errorEnvelope, since it answers the body and
// not a particular call.
HttpReply badRequest(int code, std::string_view message) {
  JsonWriter w;
  w.beginObject().member("jsonrpc", "2.0");
  w.key("error").beginObject().member("code", code).member("message", message).endObject();
  w.endObject();
  return {400, w.take()};
}

// Turns one parsed request object into a call, or explains why it is not one.
bool toCall(simdjson::dom::element el, RpcCall& call, HttpReply& error) {
  simdjson::dom::object obj;
  if (el.get_object().get(obj) != simdjson::SUCCESS) {
    error = badRequest(-32600, "invalid request");
    return false;
  }
  std::string_view version;
  // A failed lookup is carried through the chained getters, so a missing member and one of the
  // wrong type end in the same error.
  if (obj["jsonrpc"].get_string().get(version) != simdjson::SUCCESS || version != "2.0") {
    error = badRequest(-32600, "invalid jsonrpc version");
    return false;
  }
  std::string_view method;
  if (obj["method"].get_string().get(method) != simdjson::SUCCESS || method.empty()) {
    error = badRequest(-32600, "method required");
    return false;
  }
  // Copied because the view points into the parser's memory, which is gone once parseBody returns.
  call.method = std::string(method);
  simdjson::dom::element id;
  // The id is kept as JSON text, so 7 and "7" go back just as they came. A request without an id
  // still gets a reply, with a null id.
  if (obj["id"].get(id) == simdjson::SUCCESS) {
    call.idJson = simdjson::minify(id);
  }
  simdjson::dom::element params;
  // Any JSON type passes here. Params rejects non-objects later, which fails just that call and
  // not the whole batch.
  if (obj["params"].get(params) == simdjson::SUCCESS) {
    call.paramsJson = simdjson::minify(params);
  }
  return true;
}

// Reads the params object of a call. Absent or null params read as empty.
class Params {
 public:
  explicit Params(const std::string& json) {
    if (json.empty() || json == "null") return;
    if (parser_.parse(json).get(root_) != simdjson::SUCCESS) {
      error_ = "params must be an object";
      return;
    }
    if (root_.get_object().get(obj_) != simdjson::SUCCESS) {
      error_ = "params must be an object";
      return;
    }
    hasObj_ = true;
  }

  // Empty while all went well. The getters record an error and return a fallback, so a caller
  // reads all the members it wants and checks once, before using them.
  const std::string& error() const { return error_; }

  /// Reads a text member; a member of another type is an error.
  std::string text(const char* name) {
    simdjson::dom::element el;
    if (!member(name, el) || el.is_null()) return {};
    std::string_view s;
    if (el.get_string().get(s) != simdjson::SUCCESS) {
      fail(std::string(name) + " must be a string");
      return {};
    }
    return std::string(s);
  }

  /// Reads a number member (fractions are cut off).
  std::int64_t integer(const char* name, std::int64_t fallback) {
    simdjson::dom::element el;
    if (!member(name, el) || el.is_null()) return fallback;
    std::int64_t n = 0;
    // Tried before the double so that large whole numbers keep all their digits. A fraction is cut
    // toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (el.get_int64().get(n) == simdjson::SUCCESS) return n;
    double d = 0;
    if (el.get_double().get(d) == simdjson::SUCCESS) return static_cast<std::int64_t>(d);
    fail(std::string(name) + " must be a number");
    return fallback;
  }

  /// Reads a number member as a float.
  double number(const char* name, double fallback) {
    simdjson::dom::element el;
    if (!member(name, el) || el.is_null()) return fallback;
    double d = 0;
    // Whole numbers are accepted too, so 4 reads as 4.0.
    if (el.get_double().get(d) == simdjson::SUCCESS) return d;
    fail(std::string(name) + " must be a number");
    return fallback;
  }

  bool flag(const char* name) {
    simdjson::dom::element el;
    if (!member(name, el) || el.is_null()) return false;
    bool b = false;
    if (el.get_bool().get(b) != simdjson::SUCCESS) {
      fail(std::string(name) + " must be a boolean");
      return false;
    }
    return b;
  }

 private:
  bool member(const char* name, simdjson::dom::element& el) {
    // Without a params object each member counts as absent, and obj_ is not touched before it has
    // been set.
    return hasObj_ && obj_[name].get(el) == simdjson::SUCCESS;
  }
  void fail(std::string message) {
    // Keeps the first error, so the message names the first bad member in the order the caller
    // reads them.
    if (error_.empty()) error_ = std::move(message);
  }

  // Owns the memory that root_ and obj_ point into, so it must live as long as they do and must
  // not parse a second text.
  simdjson::dom::parser parser_;
  simdjson::dom::element root_;
  simdjson::dom::object obj_;
  bool hasObj_ = false;
  std::string error_;
};

std::string versionJson() {
  JsonWriter w;
  w.beginObject().member("version", kVersion).member("hash", kHash).endObject();
  return w.take();
}

// The caller counts as logged in when it presented the API key, and has no account uuid in either
// case.
std::string meJson(bool admin) {
  JsonWriter w;
  w.beginObject();
  w.memberBool("2fa_enabled", false);
  w.memberBool("logged_in", admin);
  w.member("sso_id", "");
  w.member("sso_type", "");
  w.member("username", admin ? "api_key" : "");
  w.member("uuid", "");
  w.endObject();
  return w.take();
}

std::string methodsJson(const Shape& shape, bool internal) {
  JsonWriter w;
  w.beginArray();
  for (const auto& m : registeredMethods(shape, internal)) w.value(m);
  w.endArray();
  return w.take();
}

std::string helpJson(const Shape& shape) {
  JsonWriter w;
  w.beginObject();
  // Includes the rpc.* methods without being asked, whereas rpc.methods lists them only on
  // request.
  for (const auto& m : registeredMethods(shape, true)) {
    w.key(m).beginObject().member("name", m).endObject();
  }
  w.endObject();
  return w.take();
}

bool isRegistered(const Shape& shape, const std::string& method) {
  // The rpc.* names are included, so they can be called even though the default listing leaves
  // them out. The binary search relies on registeredMethods returning a sorted list.
  const auto all = registeredMethods(shape, true);
  return std::binary_search(all.begin(), all.end(), method);
}

}  // namespace

std::map<int, Node> downedNodes(const Fleet& fleet, const Shape& shape) {
  std::map<int, Node> out;
  for (const auto& [index, since] : shape.downSince) {
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // Indexes outside the fleet are ignored.
    if (index < 0 || static_cast<size_t>(index) >= fleet.nodes().size()) continue;
    const Node& node = fleet.nodes()[static_cast<size_t>(index)];
    // Nodes that are already offline or have never reported keep their own state and time.
    if (node.presence != Presence::Online) continue;
    Node copy = node;
    copy.presence = Presence::Offline;
    // The shape holds nanoseconds, while the node's offline time is in seconds.
    copy.offlineSince = since / 1'000'000'000LL;
    out.emplace(index, std::move(copy));
  }
  return out;
}

ParsedBody parseBody(std::string_view body) {
  ParsedBody out;
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    out.error = badRequest(-32700, "empty body");
    return out;
  }
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(body.data(), body.size()).get(root) != simdjson::SUCCESS) {
    out.error = badRequest(-32700, "invalid json");
    return out;
  }
  simdjson::dom::array arr;
  if (root.get_array().get(arr) == simdjson::SUCCESS) {
    // Set before the elements are checked, so the caller can tell a batch from a single request
    // even when parsing fails.
    out.batch = true;
    for (auto el : arr) {
      RpcCall call;
      // One bad element rejects the whole batch. Calls gathered before it stay in the list, so
      // callers must look at ok first.
      if (!toCall(el, call, out.error)) return out;
      out.calls.push_back(std::move(call));
    }
    if (out.calls.empty()) {
      out.error = badRequest(-32600, "empty batch");
      return out;
    }
  } else {
    RpcCall call;
    if (!toCall(root, call, out.error)) return out;
    out.calls.push_back(std::move(call));
  }
  out.ok = true;
  return out;
}

std::vector<std::string> registeredMethods(const Shape& shape, bool internal) {
  std::vector<std::string> m{
      "common:getMe",      "common:getNodeRecentStatus",
      "common:getNodes",   "common:getNodesLatestStatus",
      "common:getRecords", "common:getVersion",
  };
  if (shape.listClients) m.push_back("admin:listClients");
  if (shape.publicInfoMethod) m.push_back("common:getPublicInfo");
  if (shape.pingMetricStats) m.push_back("public:getPingMetricStats");
  if (internal) {
    for (const char* r : {"rpc.help", "rpc.methods", "rpc.ping", "rpc.version"}) m.push_back(r);
  }
  // Needed by isRegistered, whose binary search would miss names in an unsorted list.
  std::sort(m.begin(), m.end());
  return m;
}

std::string resultEnvelope(const std::string& idJson, std::string_view resultJson) {
  std::string out;
  // The fixed text around the two parts takes 33 characters, so the 40 spare ones let the string
  // grow without reallocating.
  out.reserve(resultJson.size() + idJson.size() + 40);
  out += "{\"jsonrpc\":\"2.0\",\"result\":";
  out += resultJson;
  out += ",\"id\":";
  out += idJson;
  out += '}';
  return out;
}

std::string errorEnvelope(const std::string& idJson, int code, std::string_view message,
                          std::string_view dataJson) {
  JsonWriter w;
  w.beginObject().member("jsonrpc", "2.0");
  w.key("error").beginObject().member("code", code).member("message", message);
  // Written as it stands, so the caller must pass complete JSON: a text needs its quotes and
  // escapes already.
  if (!dataJson.empty()) w.key("data").raw(dataJson);
  w.endObject();
  w.key("id").raw(idJson);
  w.endObject();
  return w.take();
}

std::string runCall(const RpcCall& call, const CallContext& ctx) {
  const std::string& m = call.method;
  // Comes before the permission check, so an admin method the shape does not offer is reported as
  // not found, even to callers without rights.
  if (!isRegistered(ctx.shape, m)) {
    std::string data;
    appendJsonString(data, m);
    return errorEnvelope(call.idJson, -32601, "method not found", data);
  }
  if (m.rfind("admin:", 0) == 0 && !ctx.admin) {
    if (ctx.shape.legacyPermissionError) return errorEnvelope(call.idJson, 401, "Unauthorized");
    return errorEnvelope(call.idJson, -32041, "Permission denied");
  }
  Params p(call.paramsJson);
  // Runs ahead of the dispatch, so params that are not an object fail even for methods that take
  // none.
  if (!p.error().empty()) return errorEnvelope(call.idJson, -32602, p.error());
  std::string result;
  if (m == "common:getNodes") {
    result = nodesResult(ctx, false);
  } else if (m == "admin:listClients") {
    result = nodesResult(ctx, true);
  } else if (m == "common:getNodesLatestStatus") {
    result = latestStatusResult(ctx);
  } else if (m == "common:getNodeRecentStatus") {
    const std::string uuid = p.text("uuid");
    if (!p.error().empty()) return errorEnvelope(call.idJson, -32602, p.error());
    if (uuid.empty()) return errorEnvelope(call.idJson, -32602, "uuid is required");
    result = recentStatusResult(ctx, ctx.fleet.find(uuid));
  } else if (m == "common:getRecords") {
    const std::string type = p.text("type");
    RecordsQuery q;
    q.uuid = p.text("uuid");
    q.hours = p.integer("hours", 1);
    q.maxCount = p.integer("maxCount", 0);
    q.taskId = p.integer("task_id", 0);
    (void)p.text("load_type");
    // The value of load_type has no effect; it is read so that a member of the wrong type is
    // refused.
    if (!p.error().empty()) return errorEnvelope(call.idJson, -32602, p.error());
    // pingRecordsResult depends on at least one hour, as its clamp needs a lower bound no greater
    // than the upper.
    if (q.hours <= 0) q.hours = 1;
    // Nothing older than the retention time exists.
    q.hours = std::min<std::int64_t>(q.hours, 720);
    // An absent, null or zero maxCount means 4000, and any negative one becomes -1, for no limit
    // set by the caller. Fleet-wide requests are still held to their budget.
    if (q.maxCount == 0) q.maxCount = 4000;
    if (q.maxCount < 0) q.maxCount = -1;
    if (type.empty() || type == "load") {
      result = loadRecordsResult(ctx, q);
    } else if (type == "ping") {
      result = pingRecordsResult(ctx, q);
    } else {
      return errorEnvelope(call.idJson, -32602, "invalid type: " + type);
    }
  } else if (m == "common:getPublicInfo") {
    result = publicInfoJson(ctx.shape);
  } else if (m == "public:getPingMetricStats") {
    PingStatsQuery q;
    q.hours = p.number("hours", 4);
    q.uuid = p.text("uuid");
    // The entity_id member serves as a second name for uuid and counts only when uuid is absent or
    // empty.
    if (q.uuid.empty()) q.uuid = p.text("entity_id");
    if (!p.error().empty()) return errorEnvelope(call.idJson, -32602, p.error());
    // Zero and negative hours fall back to the default of 4, not to 1 as in common:getRecords.
    if (!(q.hours > 0)) q.hours = 4;
    q.hours = std::min(q.hours, 720.0);
    result = pingMetricStatsResult(ctx, q);
  } else if (m == "common:getVersion") {
    result = versionJson();
  } else if (m == "common:getMe") {
    result = meJson(ctx.admin);
  } else if (m == "rpc.version") {
    // Results are JSON text, so a string result brings its own quotes.
    result = "\"2.0\"";
  } else if (m == "rpc.methods") {
    const bool internal = p.flag("internal");
    if (!p.error().empty()) return errorEnvelope(call.idJson, -32602, p.error());
    result = methodsJson(ctx.shape, internal);
  } else if (m == "rpc.ping") {
    result = "\"pong\"";
  } else if (m == "rpc.help") {
    result = helpJson(ctx.shape);
  } else {
    // Reached by a name that registeredMethods lists but no branch above handles. A new method
    // therefore needs an entry in both places.
    return errorEnvelope(call.idJson, -32603, "no handler");
  }
  return resultEnvelope(call.idJson, result);
}

std::string publicInfoJson(const Shape& shape) {
  JsonWriter w;
  w.beginObject();
  w.memberBool("cors_origin_check_enabled", false);
  w.member("custom_body", "");
  w.member("custom_head", "");
  w.member("description", "Servers & services <simulated>");
  w.memberBool("disable_password_login", false);
  w.memberBool("oauth_enable", false);
  w.member("oauth_provider", "github");
  // The same 720 to which runCall limits the hours of a history request.
  w.member("ping_record_preserve_time", 720);
  w.memberBool("private_site", shape.privateSite);
  w.memberBool("record_enabled", true);
  w.member("record_preserve_time", 720);
  w.member("sitename", "Komari");
  w.member("theme", "default");
  w.key("theme_settings").beginObject().endObject();
  w.endObject();
  return w.take();
}

// The results are well-formed JSON, so a client gets past parsing and fails only on the types of
// the members.
std::string badTypeResult(const std::string& method) {
  if (method == "common:getNodes") {
    return R"({"00000000-0000-4000-8000-000000000000":{"uuid":"00000000-0000-4000-8000-000000000000","name":"bad","cpu_cores":"four","hidden":"no"}})";
  }
  if (method == "admin:listClients") {
    return R"([{"uuid":"00000000-0000-4000-8000-000000000000","name":7,"cpu_cores":"four"}])";
  }
  if (method == "common:getNodesLatestStatus") {
    return R"({"00000000-0000-4000-8000-000000000000":{"cpu":"high","ram":"lots","online":"yes"}})";
  }
  if (method == "common:getNodeRecentStatus") {
    return R"({"count":"many","records":[{"cpu":"high"}]})";
  }
  if (method == "common:getRecords") {
    return R"({"count":"many","records":5,"from":17,"to":false})";
  }
  if (method == "common:getPublicInfo") {
    return R"({"sitename":42,"private_site":"no","record_preserve_time":"long"})";
  }
  if (method == "common:getVersion") {
    return R"({"version":143,"hash":false})";
  }
  if (method == "common:getMe") {
    return R"({"2fa_enabled":"no","logged_in":"yes","username":5})";
  }
  if (method == "rpc.version") {
    // A bare number, where the real result is a quoted string.
    return "2.0";
  }
  if (method == "rpc.methods") {
    return R"({"methods":1})";
  }
  // Covers the methods without a case of their own, such as rpc.ping and rpc.help.
  return R"({"unexpected":["shape"]})";
}

}  // namespace komari_sim
