#pragma once
// Taking the program's executable out of a release archive: zip for Windows
// builds, gzip-compressed tar for the others.

#include <cstddef>
#include <string>

#include "base/context.hpp"
#include "base/result.hpp"

namespace tarn::update {

// The executable's content and the permission bits the archive records.
struct ExtractedBinary {
  std::string bytes;
  unsigned int mode = 0;
};

// The largest executable taken from an archive; it is held in memory whole.
inline constexpr std::size_t kBinaryLimit = std::size_t{256} << 20;

// Reads the archive at `path` as zip when `archiveName` ends in ".zip",
// otherwise as gzip-compressed tar, and returns its executable entry. An
// entry larger than `limit` fails with "%s in the archive is larger than
// 256 MiB" (the limit as base::sizeText shows it), an empty one with "%s in
// the archive is empty". Reading stops when `ctx` ends (the update's
// deadline), between any two blocks of the file, with "read tar archive: "
// (or zip) and the context's error, its kind kept.
base::Result<ExtractedBinary> extractBinary(const base::Context& ctx, const std::string& path,
                                            std::string_view archiveName,
                                            std::size_t limit = kBinaryLimit);

// The first regular file, in archive order, whose base name is the
// executable's name. Fails with "archive does not contain %s". The entries
// before it are decompressed to get past them (gzip allows nothing else).
base::Result<ExtractedBinary> extractBinaryFromTarGZ(const base::Context& ctx, const std::string& path,
                                                     std::size_t limit = kBinaryLimit);

// The first entry, in central-directory order, whose base name is the
// executable's name; directories are passed over, and so are the other
// entries, by seeking, without decompressing them. Fails with "archive does
// not contain %s".
base::Result<ExtractedBinary> extractBinaryFromZip(const base::Context& ctx, const std::string& path,
                                                   std::size_t limit = kBinaryLimit);

}  // namespace tarn::update
