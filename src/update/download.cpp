/*
 * Fetches a URL's body through the HTTP client, either whole into memory or piece by piece into a
 * temporary file. For a file, the handler passes error bodies to a collector and writes a good
 * reply's pieces to the file, stopping the transfer when that fails. The outcome is settled after
 * the transfer: local failure first, then transport error, then HTTP status.
 */
#include "update/download.hpp"

#include <optional>

#include "net/body.hpp"

namespace tarn::update {

base::Result<std::string> downloadBytes(const base::Context& ctx, const HTTPClient& client,
                                        const std::string& url, std::size_t limit) {
  return getBody(ctx, client, url, {}, limit);
}

base::Result<TempFile> downloadFile(const base::Context& ctx, const HTTPClient& client,
                                    const std::string& url, std::size_t limit) {
  // The file is created with the first piece of a good reply, so an error
  // reply never leaves one behind.
  std::optional<TempFile> file;
  std::optional<base::Error> failure;
  net::BodyCollector errorBody;
  auto status = client.get(
      ctx, url, {},
      [&](const net::ReplyHead& head, std::string_view piece) {
        if (!net::isSuccess(head.status)) return errorBody(head, piece);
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
      },
      limit);
  // After the handler stops a transfer, `get` can still return the reply's 2xx status, so this
  // check comes first; otherwise a partly written file would be returned as complete.
  if (failure) return base::fail(std::move(*failure));
  if (!status) return base::fail(std::move(status.error()));
  if (!net::isSuccess(*status)) return base::fail(httpStatusError(url, *status, errorBody.body()));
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
