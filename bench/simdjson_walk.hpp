// simdjson's DOM parse followed by a visit of every value: the reader's own
// speed on some bytes, without building records. The floor that tarn's
// decoding is measured against.
#pragma once

#include <simdjson.h>

namespace tarn::bench {

inline double walk(simdjson::dom::element e) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::OBJECT: {
      double sum = 0;
      for (auto [k, v] : simdjson::dom::object(e)) sum += static_cast<double>(k.size()) + walk(v);
      return sum;
    }
    case element_type::ARRAY: {
      double sum = 0;
      for (auto v : simdjson::dom::array(e)) sum += walk(v);
      return sum;
    }
    case element_type::STRING: return static_cast<double>(e.get_string().value_unsafe().size());
    case element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    case element_type::DOUBLE: return e.get_double().value_unsafe();
    case element_type::BOOL: return e.get_bool().value_unsafe() ? 1 : 0;
    case element_type::NULL_VALUE: return 0;
  }
  return 0;
}

// Parses `text` with `parser` and walks it; false when it is not JSON.
inline bool parseAndWalk(simdjson::dom::parser& parser, const simdjson::padded_string& text,
                         double& sum) {
  simdjson::dom::element root;
  if (parser.parse(text).get(root)) return false;
  sum += walk(root);
  return true;
}

}  // namespace tarn::bench
