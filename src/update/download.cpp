#include "update/download.hpp"

#include <algorithm>
#include <optional>

namespace tarn::update {

base::Result<std::string> downloadBytes(const base::Context& ctx, const HTTPClient& client,
                                        const std::string& url) {
  return getBody(ctx, client, url, {});
}

base::Result<TempFile> downloadFile(const base::Context& ctx, const HTTPClient& client,
                                    const std::string& url) {
  // The file is created with the first piece of a good reply, so an error
  // reply never leaves one behind.
  std::optional<TempFile> file;
  std::optional<base::Error> failure;
  std::string errorBody;
  auto status = client.get(ctx, url, {}, [&](long code, std::string_view piece) {
    if (code < 200 || code > 299) {
      errorBody.append(piece.substr(0, std::min(piece.size(), kErrorBodyLimit - errorBody.size())));
      return errorBody.size() < kErrorBodyLimit;
    }
    if (!file) {
      auto created = TempFile::create(kTempPrefix);
      if (!created) {
        failure = std::move(created.error());
        return false;
      }
      file.emplace(std::move(*created));
    }
    if (auto written = file->write(piece); !written) {
      failure = std::move(written.error());
      return false;
    }
    return true;
  });
  if (failure) return base::fail(std::move(*failure));
  if (!status) return base::fail(std::move(status.error()));
  if (*status < 200 || *status > 299) return base::fail(httpStatusError(url, *status, errorBody));
  if (!file) {
    // An empty body is still a (short) download.
    auto created = TempFile::create(kTempPrefix);
    if (!created) return base::fail(std::move(created.error()));
    file.emplace(std::move(*created));
  }
  if (auto closed = file->close(); !closed) return base::fail(std::move(closed.error()));
  return std::move(*file);
}

}  // namespace tarn::update
