/*
 * Builds request text by plain appending. ParamsObject turns each value into JSON text as it is
 * added, so json() only joins members, and rpcRequestBody pastes such text in unescaped between
 * the escaped method and the id.
 */
#include "komari/request_json.hpp"

#include "base/json_writer.hpp"

namespace tarn::komari {

std::string jsonString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  base::appendJSONString(out, s, {.html = true, .shortBF = false});
  return out;
}

ParamsObject& ParamsObject::add(std::string_view key, std::int64_t value) {
  // Adding a key again replaces its earlier value, whichever overload wrote it.
  members_.insert_or_assign(std::string(key), std::to_string(value));
  return *this;
}

ParamsObject& ParamsObject::add(std::string_view key, std::string_view value) {
  members_.insert_or_assign(std::string(key), jsonString(value));
  return *this;
}

ParamsObject& ParamsObject::add(std::string_view key, bool value) {
  members_.insert_or_assign(std::string(key), value ? "true" : "false");
  return *this;
}

std::string ParamsObject::json() const {
  std::string out = "{";
  for (const auto& [key, value] : members_) {
    // Size 1 means only the brace is there, so the first member gets no comma: {"a":1,"b":2}.
    if (out.size() > 1) out.push_back(',');
    out += jsonString(key);
    out.push_back(':');
    out += value;
  }
  out.push_back('}');
  return out;
}

std::string rpcRequestBody(std::string_view method, std::string_view params, std::int64_t id) {
  std::string out = R"({"jsonrpc":"2.0","method":)";
  out += jsonString(method);
  out += R"(,"params":)";
  out += params;
  out += R"(,"id":)";
  out += std::to_string(id);
  out.push_back('}');
  return out;
}

}  // namespace tarn::komari
