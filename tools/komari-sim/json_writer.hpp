// A small streaming JSON writer that produces the same text as the Komari
// server's encoder: compact, with <, > and & escaped as \u003c, \u003e, \u0026.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace komari_sim {

/// Appends JSON to a string. Commas between members and elements are added
/// automatically; the caller keeps objects and arrays balanced.
class JsonWriter {
 public:
  /// Starts an empty document; `reserve` pre-sizes the buffer.
  explicit JsonWriter(size_t reserve = 256);

  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  /// Writes a member name; the next value call writes its value.
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t n);
  JsonWriter& value(int n) { return value(static_cast<std::int64_t>(n)); }
  JsonWriter& value(double x);
  JsonWriter& boolean(bool b);
  JsonWriter& null();
  /// Writes already encoded JSON text as one value.
  JsonWriter& raw(std::string_view json);

  /// Shorthands for a member and its value.
  template <class T>
  JsonWriter& member(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }
  JsonWriter& memberBool(std::string_view name, bool b) {
    key(name);
    return boolean(b);
  }

  /// Returns the text written so far.
  const std::string& str() const { return out_; }
  /// Moves the text out; the writer is empty afterwards.
  std::string take();

 private:
  void separate();

  std::string out_;
  std::vector<bool> first_;  // one entry per open object or array
  bool afterKey_ = false;
};

/// Appends `text` as a JSON string (with quotes) to `out`.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace komari_sim
