#pragma once
// Taking the program's executable out of a release archive: zip for Windows
// builds, gzip-compressed tar for the others.

#include <string>

#include "base/result.hpp"

namespace tarn::update {

// The executable's content and the permission bits the archive records.
struct ExtractedBinary {
  std::string bytes;
  unsigned int mode = 0;
};

// Reads the archive at `path` as zip when `archiveName` ends in ".zip",
// otherwise as gzip-compressed tar, and returns its executable entry.
base::Result<ExtractedBinary> extractBinary(const std::string& path, std::string_view archiveName);

// The first regular file, in archive order, whose base name is the
// executable's name. Fails with "archive does not contain %s".
base::Result<ExtractedBinary> extractBinaryFromTarGZ(const std::string& path);

// The first entry, in central-directory order, whose base name is the
// executable's name; directories are passed over. Fails with "archive does
// not contain %s".
base::Result<ExtractedBinary> extractBinaryFromZip(const std::string& path);

}  // namespace tarn::update
