#pragma once
// Writing the JSON-RPC request bodies: compact JSON, params members in
// ascending byte order of their keys.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tarn::komari {

// Returns `s` as a JSON string, escaped as Go's encoder does: quotes,
// backslashes and control characters; <, > and & as \u003c, \u003e and
// \u0026; U+2028 and U+2029; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(std::string_view s);

// A params object whose members are written in ascending byte order of
// their keys, whatever order they were added in.
class ParamsObject {
 public:
  ParamsObject& add(std::string_view key, std::int64_t value);
  ParamsObject& add(std::string_view key, std::string_view value);
  ParamsObject& add(std::string_view key, bool value);
  // Without this, a string literal would pick the flag overload.
  ParamsObject& add(std::string_view key, const char* value) {
    return add(key, std::string_view(value));
  }
  // Returns the compact JSON text of the object ("{}" when empty).
  std::string json() const;

 private:
  std::map<std::string, std::string> members_;  // key to JSON text of the value
};

// Returns the body {"jsonrpc":"2.0","method":M,"params":P,"id":ID}, with
// `params` already JSON text (an object or null). A request on its own has
// id 1; the requests of a batch are numbered.
std::string rpcRequestBody(std::string_view method, std::string_view params, std::int64_t id = 1);

}  // namespace tarn::komari
