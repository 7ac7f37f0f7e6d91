#pragma once
// The release's checksum list ("checksums.txt", as sha256sum writes it) and
// the SHA-256 check of a downloaded archive.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarn::update {

// Lines longer than this (without the line feed) end the reading of a list.
inline constexpr std::size_t kMaxChecksumLine = 65535;

// The digest, in lower case, on the first line of `list` that names
// `archiveName`, as sha256sum writes it ("<digest>  <name>", a leading "*"
// on the name dropped) or in the BSD form "SHA256 (<name>) = <digest>".
// Names are compared by base name, "/" or Windows separators, case counts.
// Fails with "checksums.txt does not contain %s" when no line names the
// archive, and with "checksums.txt: digest for %s is not 64 hexadecimal
// digits: %q" when the line's digest is anything else.
base::Result<std::string> parseChecksum(std::string_view list, std::string_view archiveName);

// The SHA-256 digest of the file's content as 64 lower-case hexadecimal digits.
base::Result<std::string> sha256File(const std::string& path);

// Checks the SHA-256 digest of the file at `path` against `expected` (any
// case). Fails with "checksum mismatch for %s: got %s, want %s", naming the
// file as `name` (the archive, not the temporary file it was saved in).
base::Status verifyChecksum(const std::string& path, std::string_view name,
                            std::string_view expected);

}  // namespace tarn::update
