#include "net/tls.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "base/native.hpp"
#include "base/text.hpp"

namespace tarn::net {

namespace {

// Reads the first byte, which is enough to tell a missing file, a folder or
// a file without read permission from one curl can load.
base::Status readable(const std::string& path) {
  errno = 0;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return base::fail(std::strerror(errno != 0 ? errno : ENOENT));
  errno = 0;
  if (std::fgetc(f.get()) == EOF && std::ferror(f.get()) != 0) {
    return base::fail(std::strerror(errno != 0 ? errno : EIO));
  }
  return {};
}

// Eight lower-case hex digits, a dot and a number: "5ad8a5d6.0".
bool isHashName(std::string_view name) {
  constexpr std::size_t kHexDigits = 8;
  if (name.size() < kHexDigits + 2 || name[kHexDigits] != '.') return false;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::all_of(name.begin(), name.begin() + kHexDigits, hex) &&
         std::all_of(name.begin() + kHexDigits + 1, name.end(), digit);
}

}  // namespace

base::Result<Settings> trustSettings(std::string_view configured) {
  Settings out;
  std::string path(base::trimSpace(configured));
  std::string source;
  if (path.empty()) {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
      if (auto value = base::getEnv(name); value && !value->empty()) {
        path = std::move(*value);
        source = name;
        break;
      }
    }
  }
  if (path.empty()) {
    // A list of folders ("a:b") is OpenSSL's to split, so it goes on as given.
    out.caDir = base::getEnv("SSL_CERT_DIR").value_or(std::string());
    return out;
  }
  if (auto ok = readable(path); !ok) {
    std::string what = "read CA file " + base::quote(path);
    if (!source.empty()) what += " (" + source + ")";
    return base::fail(base::wrap(what, std::move(ok.error())));
  }
  out.caFile = std::move(path);
  return out;
}

bool isHashedCertDir(const std::string& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (isHashName(it->path().filename().string())) return true;
  }
  return false;
}

}  // namespace tarn::net
