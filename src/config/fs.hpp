#pragma once
// File-system calls for the settings file, with Go-style error texts such as
// "open /path: permission denied".

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::config {

// The contents of a whole file. `notFound` is set, with an error, when the
// file or a directory on its path does not exist.
struct ReadResult {
  std::string data;
  bool notFound = false;
  base::Status status;
};
ReadResult readFile(const std::string& path);

// Creates `dir` and any missing parents with owner-only permissions.
base::Status makeDirsPrivate(const std::string& dir);

// Creates or truncates `path` and writes `data`; a new file may be read and
// written by its owner only, an existing one keeps its permissions.
base::Status writeFilePrivate(const std::string& path, std::string_view data);

// Whether `path` exists; an error when looking it up failed for another reason.
base::Result<bool> pathExists(const std::string& path);

// The text of an errno value in lower case, as Go's syscall errors read.
std::string errnoText(int err);

}  // namespace tarn::config
