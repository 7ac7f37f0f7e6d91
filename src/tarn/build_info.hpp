#pragma once
// Values the build fills in (see cmake/build_info.cmake).

namespace tarn::cli {

extern const char* const kVersion;  // release number without a leading "v"
extern const char* const kCommit;   // full source revision, or "unknown"
extern const char* const kDate;     // build time, RFC 3339 UTC
extern const char* const kDefaultUpdateAPIURL;  // Gitea repository API URL

}  // namespace tarn::cli
