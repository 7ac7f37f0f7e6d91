/*
 * Finds an archive's SHA-256 digest in a checksum list and compares it with the digest of a file
 * on disk. parseChecksum cuts the list into lines, reads each in the BSD form or as fields between
 * white space, and checks the digest only on a line that names the archive. sha256File reads the
 * file in pieces, and verifyChecksum compares its result with the expected text. Failures come
 * back as error results with the reason in the message.
 */
#include "update/checksum.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <memory>
#include <vector>

#include "base/native.hpp"
#include "base/text.hpp"
#include "update/paths.hpp"
#include "update/sha256.hpp"

namespace tarn::update {

namespace {

// Unicode white space, as the list's fields are separated by it.
bool isSpace(char32_t r) {
  switch (r) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case U'\u0085': case U'\u00A0': case U'\u1680': case U'\u2028': case U'\u2029':
    case U'\u202F': case U'\u205F': case U'\u3000':
      return true;
    default:
      return r >= U'\u2000' && r <= U'\u200A';
  }
}

// Decodes one character at a time, because a separator such as U+00A0 takes two bytes in UTF-8.
// Runs of separators yield no empty fields: "a  b" gives "a" and "b". The views point into the
// text behind `line`, which must outlive them.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool inField = false;
  for (std::size_t i = 0; i < line.size();) {
    const base::DecodedRune d = base::decodeRune(line.substr(i));
    if (isSpace(d.rune)) {
      if (inField) out.push_back(line.substr(start, i - start));
      inField = false;
    } else if (!inField) {
      start = i;
      inField = true;
    }
    i += d.size;
  }
  if (inField) out.push_back(line.substr(start));
  return out;
}

// Either reading may match, so "dist/out/x" and "dist\out\x" both name "x".
bool namesArchive(std::string_view name, std::string_view archiveName) {
  return slashBaseName(name) == archiveName || windowsBaseName(name) == archiveName;
}

// One line of the list: the file it names and the digest given for it.
struct ChecksumLine {
  std::string_view name;
  std::string_view digest;
};

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Two digits a byte, high half first: 0xBA becomes "ba".
std::string hex(const unsigned char* data, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2U);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0F]);
  }
  return out;
}


std::optional<ChecksumLine> bsdLine(std::string_view line) {
  // "SHA256 (name) = digest" (BSD's sha256), or "SHA256(name)= digest"
  // (OpenSSL's dgst); the name runs to the last ")" before the "=".
  constexpr std::string_view kTag = "SHA256";
  if (!line.starts_with(kTag)) return std::nullopt;
  line.remove_prefix(kTag.size());
  if (line.starts_with(' ')) line.remove_prefix(1);
  if (!line.starts_with('(')) return std::nullopt;
  const auto close = line.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(close + 1);
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  if (!rest.starts_with('=')) return std::nullopt;
  rest.remove_prefix(1);
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  // line[0] is "(", so `close` is at least 1 and the length cannot wrap below zero.
  return ChecksumLine{line.substr(1, close - 1), rest};
}

// The first field is the digest and the last the name; fields between them are ignored, and a line
// with fewer than two gives no entry.
std::optional<ChecksumLine> sumLine(std::string_view line) {
  const auto parts = fields(line);
  if (parts.size() < 2) return std::nullopt;
  std::string_view name = parts.back();
  if (name.starts_with('*')) name.remove_prefix(1);
  return ChecksumLine{name, parts.front()};
}

bool isSHA256(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (const char c : digest) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

base::Result<std::string> parseChecksum(std::string_view list, std::string_view archiveName) {
  while (!list.empty()) {
    const auto end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    // A line this long is no checksum line; reading stops rather than
    // guessing where the next one begins.
    if (line.size() > kMaxChecksumLine) break;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The BSD form is tried first: split into fields, "SHA256 (x) = d" would give "d" as the name
    // and "SHA256" as the digest.
    auto entry = bsdLine(line);
    if (!entry) entry = sumLine(line);
    if (!entry || !namesArchive(entry->name, archiveName)) continue;
    // The first line naming the archive decides. A malformed digest there is an error at once, and
    // later lines are not searched for another.
    if (!isSHA256(entry->digest)) {
      return base::fail(fmt::format("checksums.txt: digest for {} is not 64 hexadecimal digits: {}",
                                    archiveName, base::quote(entry->digest)));
    }
    return base::toLowerAscii(entry->digest);
  }
  return base::fail(fmt::format("checksums.txt does not contain {}", archiveName));
}

base::Result<std::string> sha256File(const std::string& path) {
  std::unique_ptr<std::FILE, FileClose> file(base::openFile(path, "rb"));
  if (!file) return base::fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  Sha256 digest;
  if (!digest.started()) {
    const std::string why = digest.unavailable();
    return base::fail(why.empty() ? "sha256: cannot start the digest" : why);
  }
  std::vector<char> buf(64 * 1024);
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), file.get());
    if (n > 0 && !digest.update(buf.data(), n)) {
      return base::fail("sha256: cannot update the digest");
    }
    // fread returns a short count only at the end of the file or on an error, and ferror tells the
    // two apart. A file of exactly 64 KiB takes a second read, which returns 0.
    if (n < buf.size()) {
      if (std::ferror(file.get())) {
        return base::fail(fmt::format("read {}: {}", path, std::strerror(errno)));
      }
      break;
    }
  }
  const auto sum = digest.finish();
  if (!sum) return base::fail("sha256: cannot finish the digest");
  return hex(sum->data(), static_cast<unsigned int>(sum->size()));
}

base::Status verifyChecksum(const std::string& path, std::string_view name,
                            std::string_view expected) {
  auto got = sha256File(path);
  if (!got) return base::fail(std::move(got.error()));
  // sha256File gives lower case, so only `expected` has to be lowered; the message below quotes it
  // as it was passed in.
  if (*got == base::toLowerAscii(expected)) return {};
  return base::fail(fmt::format("checksum mismatch for {}: got {}, want {}", name, *got, expected));
}

}  // namespace tarn::update
