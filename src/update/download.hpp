#pragma once
// Downloading release assets: the checksum list into memory, the archive to
// a temporary file.

#include <string>

#include "base/context.hpp"
#include "base/result.hpp"
#include "update/http_client.hpp"
#include "update/temp_file.hpp"

namespace tarn::update {

// The name every temporary archive begins with.
inline constexpr std::string_view kTempPrefix = "tarn-update-";

// The whole body of a 2xx reply to a GET of `url`; any other status fails
// with "GET %s: HTTP %d: %s", a body past `limit` with "GET %s: reply
// larger than ...".
base::Result<std::string> downloadBytes(const base::Context& ctx, const HTTPClient& client,
                                        const std::string& url,
                                        std::size_t limit = kDownloadLimit);

// Streams the body of a 2xx reply to a new temporary file ("tarn-update-..."
// in the system's temporary directory). The file is removed when the result
// is let go, and on every failure before that, a body past `limit` among them.
base::Result<TempFile> downloadFile(const base::Context& ctx, const HTTPClient& client,
                                    const std::string& url, std::size_t limit = kDownloadLimit);

}  // namespace tarn::update
