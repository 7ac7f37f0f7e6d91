#include "komari/batch_reply.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "komari/request_json.hpp"

namespace tarn::komari {

std::string batchRequestBody(const std::vector<BatchCall>& calls) {
  std::string out = "[";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += rpcRequestBody(calls[i].method, calls[i].params, static_cast<std::int64_t>(i + 1));
  }
  out.push_back(']');
  return out;
}

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The bytes a skip over a value must look at: quotes and brackets.
constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\"{}[]")) t[c] = true;
  return t;
}();

// Walks the text of a batch answer; every position past the end reads as
// kNone. The big replies of a fleet are megabytes of numbers and short
// texts, so the walk over a value looks at each byte once, and a text is
// crossed with memchr.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::size_t blanks(std::size_t i) const {
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\n' || s_[i] == '\r')) ++i;
    return i;
  }
  bool at(std::size_t i, char c) const { return i < s_.size() && s_[i] == c; }

  // The end of the text that starts with the quote at `i`.
  std::size_t text(std::size_t i) const {
    const char* data = s_.data();
    for (std::size_t from = i + 1; from < s_.size();) {
      const void* hit = std::memchr(data + from, '"', s_.size() - from);
      if (hit == nullptr) return kNone;
      const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      // Escaped when an odd number of backslashes stands right before it.
      std::size_t slashes = 0;
      while (quote - slashes > i + 1 && data[quote - slashes - 1] == '\\') ++slashes;
      if (slashes % 2 == 0) return quote + 1;
      from = quote + 1;
    }
    return kNone;
  }

  // The end of the value that starts at `i`.
  std::size_t value(std::size_t i) const {
    if (i >= s_.size()) return kNone;
    const char first = s_[i];
    if (first == '"') return text(i);
    if (first != '{' && first != '[') {
      while (i < s_.size() && std::strchr(",}] \t\r\n", s_[i]) == nullptr) ++i;
      return i;
    }
    std::size_t depth = 0;
    while (i < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i]);
      if (!kStructural[c]) {
        ++i;
        continue;
      }
      if (c == '"') {
        i = text(i);
        if (i == kNone) return kNone;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (--depth == 0) {
        return i + 1;
      }
      ++i;
    }
    return kNone;
  }

  // The end of the reply object at `i`, and its integer "id" in `id`.
  std::size_t reply(std::size_t i, std::int64_t& id) const {
    if (!at(i, '{')) return kNone;
    bool haveID = false;
    i = blanks(i + 1);
    if (at(i, '}')) return kNone;  // {} has no id
    for (;;) {
      if (!at(i, '"')) return kNone;
      const std::size_t keyEnd = text(i);
      if (keyEnd == kNone) return kNone;
      const std::string_view key = s_.substr(i + 1, keyEnd - i - 2);
      i = blanks(keyEnd);
      if (!at(i, ':')) return kNone;
      const std::size_t start = blanks(i + 1);
      const std::size_t end = value(start);
      if (end == kNone) return kNone;
      if (key == "id") {
        if (haveID) return kNone;
        const char* first = s_.data() + start;
        const char* last = s_.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, id);
        if (ec != std::errc() || ptr != last) return kNone;
        haveID = true;
      }
      i = blanks(end);
      if (at(i, ',')) {
        i = blanks(i + 1);
        continue;
      }
      if (at(i, '}')) return haveID ? i + 1 : kNone;
      return kNone;
    }
  }

 private:
  std::string_view s_;
};

}  // namespace

std::optional<std::vector<std::string_view>> splitBatchReply(std::string_view body,
                                                              std::size_t count) {
  const Scanner scan(body);
  std::size_t i = scan.blanks(0);
  if (!scan.at(i, '[') || count == 0) return std::nullopt;
  std::vector<std::string_view> out(count);
  std::vector<bool> seen(count, false);
  std::size_t found = 0;
  i = scan.blanks(i + 1);
  for (;;) {
    std::int64_t id = 0;
    const std::size_t end = scan.reply(i, id);
    if (end == kNone || id < 1 || static_cast<std::uint64_t>(id) > count) return std::nullopt;
    const auto slot = static_cast<std::size_t>(id - 1);
    if (seen[slot]) return std::nullopt;
    seen[slot] = true;
    out[slot] = body.substr(i, end - i);
    ++found;
    i = scan.blanks(end);
    if (scan.at(i, ',')) {
      i = scan.blanks(i + 1);
      continue;
    }
    if (scan.at(i, ']')) break;
    return std::nullopt;
  }
  if (found != count) return std::nullopt;
  return out;
}

}  // namespace tarn::komari
