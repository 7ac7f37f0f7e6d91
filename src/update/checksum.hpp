#pragma once
// The release's checksum list ("checksums.txt", as sha256sum writes it) and
// the SHA-256 check of a downloaded archive.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::update {

// Lines longer than this (without the line feed) end the reading of a list.
inline constexpr std::size_t kMaxChecksumLine = 65535;

// The digest, in lower case, on the first line of `list` that names
// `archiveName` (compared by base name, "/" or Windows separators, case
// counts; a leading "*" on the name is dropped); absent when no line does.
std::optional<std::string> parseChecksum(std::string_view list, std::string_view archiveName);

// The SHA-256 digest of the file's content as 64 lower-case hexadecimal digits.
base::Result<std::string> sha256File(const std::string& path);

// Checks the file's SHA-256 digest against `expected` (any case). Fails with
// "checksum mismatch for %s: got %s, want %s", naming the file's base name.
base::Status verifyChecksum(const std::string& path, std::string_view expected);

}  // namespace tarn::update
