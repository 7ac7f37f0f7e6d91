#pragma once
// Typed reading of simdjson DOM values with the decoding rules of the wire
// records: absent or null leaves the zero value, a value of the wrong JSON
// type fails the whole reply. Internal to the komari folder.

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"
#include "komari/records.hpp"

namespace tarn::komari::json {

using Element = simdjson::dom::element;

// Names the JSON type of `e` for error messages ("a string", "an object", ...).
std::string_view typeName(Element e);
// The error for a value of the wrong JSON type.
base::Error typeError(std::string_view want, Element e);

base::Status read(Element e, std::int64_t& out);
base::Status read(Element e, double& out);
base::Status read(Element e, std::string& out);
base::Status read(Element e, bool& out);
base::Status read(Element e, NullTime& out);
base::Status read(Element e, RawJSONMap& out);

// Record readers, defined with their field tables.
base::Status read(Element e, Node& out);
base::Status read(Element e, komari::Status& out);
base::Status read(Element e, Ping& out);
base::Status read(Element e, PingRecord& out);
base::Status read(Element e, PingTask& out);
base::Status read(Element e, BasicInfo& out);
base::Status read(Element e, RecentStatusResp& out);
base::Status read(Element e, PingRecordsResp& out);
base::Status read(Element e, PublicInfo& out);
base::Status read(Element e, VersionInfo& out);
base::Status read(Element e, MeInfo& out);
// The two collections with a decoder of their own (object or list of nodes;
// load records as a list or grouped by node).
base::Status readNodeMap(Element e, NodeMap& out);
base::Status readLoadRecords(Element e, LoadRecordsResp& out);

// A list: each element is read into a fresh item and appended.
template <class T>
base::Status read(Element e, std::vector<T>& out) {
  if (e.is_null()) return {};
  if (!e.is_array()) return base::fail(typeError("a list", e));
  simdjson::dom::array items(e);
  out.clear();
  out.reserve(items.size());  // no regrowth moving whole records around
  std::size_t index = 0;
  for (Element item : items) {
    T& slot = out.emplace_back();
    if (auto st = read(item, slot); !st) {
      return base::fail(base::wrap("[" + std::to_string(index) + "]", std::move(st.error())));
    }
    ++index;
  }
  return {};
}

// Wraps a member's error with its quoted name, so that messages point at it.
base::Error memberError(std::string_view key, base::Error inner);

// A map from text: each member is read into the entry of its name; a later
// member of the same name replaces the earlier one.
template <class Map>
base::Status readMap(Element e, Map& out) {
  if (e.is_null()) return {};
  if (!e.is_object()) return base::fail(typeError("an object", e));
  simdjson::dom::object members(e);
  if constexpr (requires { out.reserve(std::size_t{}); }) out.reserve(out.size() + members.size());
  for (auto [key, value] : members) {
    // Decoded in place; a repeated name starts again from the zero value.
    auto [it, inserted] = out.try_emplace(std::string(key));
    if (!inserted) it->second = typename Map::mapped_type{};
    if (auto st = read(value, it->second); !st) {
      return base::fail(memberError(key, std::move(st.error())));
    }
  }
  return {};
}

template <class T>
base::Status read(Element e, std::map<std::string, T>& out) {
  return readMap(e, out);
}
template <class T>
base::Status read(Element e, std::unordered_map<std::string, T>& out) {
  return readMap(e, out);
}
template <class T>
base::Status read(Element e, TextMap<T>& out) {
  return readMap(e, out);
}

// One named member of record T and the reader that fills it.
template <class T>
struct Field {
  std::string_view name;
  base::Status (*reader)(Element, T&);
};

template <class M>
struct MemberOf;
template <class T, class F>
struct MemberOf<F T::*> {
  using Record = T;
};

template <auto M>
base::Status readMember(Element e, typename MemberOf<decltype(M)>::Record& rec) {
  return read(e, rec.*M);
}

// Returns the table entry that reads member `M` from the JSON member `name`.
template <auto M>
constexpr Field<typename MemberOf<decltype(M)>::Record> field(std::string_view name) {
  return {name, &readMember<M>};
}

// Finds a record's field by member name through a small open-addressed hash
// table; built once per record type.
template <class T, std::size_t N>
class FieldTable {
 public:
  explicit constexpr FieldTable(const std::array<Field<T>, N>& fields) : fields_(fields) {
    slots_.fill(-1);
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t slot = hash(fields_[i].name);
      while (slots_[slot] >= 0) slot = (slot + 1) % kSlots;
      slots_[slot] = static_cast<std::int16_t>(i);
    }
  }

  // Returns the field named `key`, or null for a member the record does not have.
  const Field<T>* find(std::string_view key) const {
    std::size_t slot = hash(key);
    while (slots_[slot] >= 0) {
      const Field<T>& f = fields_[static_cast<std::size_t>(slots_[slot])];
      if (sameName(f.name, key)) return &f;
      slot = (slot + 1) % kSlots;
    }
    return nullptr;
  }

  // Reads a JSON object into `out`: listed members by name, others ignored.
  base::Status readObject(Element e, T& out) const {
    if (e.is_null()) return {};
    if (!e.is_object()) return base::fail(typeError("an object", e));
    for (auto [key, value] : simdjson::dom::object(e)) {
      const Field<T>* f = find(key);
      if (f == nullptr) continue;
      if (auto st = f->reader(value, out); !st) {
        return base::fail(memberError(key, std::move(st.error())));
      }
    }
    return {};
  }

 private:
  static constexpr std::size_t kSlots = 128;
  static_assert(N < kSlots / 2, "field table too full");

  // Member names are short: two loads that overlap as needed cover a name
  // of up to 16 bytes without a loop or a call to memcmp, whose branches
  // cost more than the compare itself on ten thousand statuses.
  static bool sameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) {
      return load<std::uint64_t>(a.data()) == load<std::uint64_t>(b.data()) &&
             load<std::uint64_t>(a.data() + n - 8) == load<std::uint64_t>(b.data() + n - 8);
    }
    if (n >= 4 && n < 8) {
      return load<std::uint32_t>(a.data()) == load<std::uint32_t>(b.data()) &&
             load<std::uint32_t>(a.data() + n - 4) == load<std::uint32_t>(b.data() + n - 4);
    }
    return a == b;
  }

  template <class Word>
  static Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }

  static constexpr std::size_t hash(std::string_view key) {
    if (key.empty()) return 0;
    const auto first = static_cast<unsigned char>(key.front());
    const auto last = static_cast<unsigned char>(key.back());
    const auto mid = static_cast<unsigned char>(key[key.size() / 2]);
    return (key.size() * 31u + first * 7u + mid * 3u + last) % kSlots;
  }

  std::array<Field<T>, N> fields_;
  std::array<std::int16_t, kSlots> slots_{};
};

// Parses the first JSON value of `text`; whatever follows it is ignored.
// Reserves the reader's padding behind the text in place (no copy unless the
// string must grow). The value lives in `parser` until its next parse.
base::Result<Element> parseFirst(simdjson::dom::parser& parser, std::string& text);

// Returns the end offset of the first JSON value in `text`, or npos when it
// does not end (a cheap scan of brackets and strings, no validation).
std::size_t firstValueEnd(std::string_view text);

}  // namespace tarn::komari::json
