#include "update/checksum.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/text.hpp"
#include "update/paths.hpp"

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

bool namesArchive(std::string_view name, std::string_view archiveName) {
  return slashBaseName(name) == archiveName || windowsBaseName(name) == archiveName;
}

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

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

}  // namespace

std::optional<std::string> parseChecksum(std::string_view list, std::string_view archiveName) {
  while (!list.empty()) {
    const auto end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    // A line this long is no checksum line; reading stops rather than
    // guessing where the next one begins.
    if (line.size() > kMaxChecksumLine) break;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto parts = fields(line);
    if (parts.size() < 2) continue;
    std::string_view name = parts.back();
    if (name.starts_with('*')) name.remove_prefix(1);
    if (namesArchive(name, archiveName)) return base::toLowerAscii(parts.front());
  }
  return std::nullopt;
}

base::Result<std::string> sha256File(const std::string& path) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return base::fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  std::unique_ptr<EVP_MD_CTX, DigestFree> md(EVP_MD_CTX_new());
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) {
    return base::fail("sha256: cannot start the digest");
  }
  std::vector<char> buf(64 * 1024);
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), file.get());
    if (n > 0 && EVP_DigestUpdate(md.get(), buf.data(), n) != 1) {
      return base::fail("sha256: cannot update the digest");
    }
    if (n < buf.size()) {
      if (std::ferror(file.get())) {
        return base::fail(fmt::format("read {}: {}", path, std::strerror(errno)));
      }
      break;
    }
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(md.get(), digest.data(), &size) != 1) {
    return base::fail("sha256: cannot finish the digest");
  }
  return hex(digest.data(), size);
}

base::Status verifyChecksum(const std::string& path, std::string_view expected) {
  auto got = sha256File(path);
  if (!got) return base::fail(std::move(got.error()));
  if (*got == base::toLowerAscii(expected)) return {};
  return base::fail(fmt::format("checksum mismatch for {}: got {}, want {}",
                                std::filesystem::path(path).filename().string(), *got, expected));
}

}  // namespace tarn::update
