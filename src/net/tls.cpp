#include "net/tls.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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

}  // namespace

base::Result<std::string> trustedCAFile(std::string_view configured) {
  std::string path(base::trimSpace(configured));
  std::string source;
  if (path.empty()) {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') {
        path = value;
        source = name;
        break;
      }
    }
  }
  if (path.empty()) return path;
  if (auto ok = readable(path); !ok) {
    std::string what = "read CA file " + base::quote(path);
    if (!source.empty()) what += " (" + source + ")";
    return base::fail(base::wrap(what, std::move(ok.error())));
  }
  return path;
}

}  // namespace tarn::net
