#pragma once
// Base names of the file names found in checksum lists and archives, which
// may have been written on any system.

#include <string_view>

namespace tarn::update {

// The last element of `name` with "/" as the only separator, after trailing
// "/" are removed: "." for an empty name, "/" for a name of slashes only.
std::string_view slashBaseName(std::string_view name);

// The last element of `name` by Windows rules: "/" and "\" both separate and
// a drive prefix such as "C:" is dropped; "." for an empty name and "\" for
// separators only.
std::string_view windowsBaseName(std::string_view name);

}  // namespace tarn::update
