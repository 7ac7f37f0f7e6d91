#pragma once
// File names and environment values as UTF-8 strings, whatever the system's
// own form. Every path and environment value crosses into the system here.
// Windows speaks UTF-16: converting there through the "ANSI" code page (what
// std::filesystem::path(std::string), getenv and _open do) breaks a user
// folder such as C:\Users\José.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::base {

// The path named by UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view utf8);
// The path as UTF-8 text.
std::string utf8FromPath(const std::filesystem::path& path);

// The value of an environment variable as UTF-8; absent when it is not set.
std::optional<std::string> getEnv(const char* name);

// std::fopen for a UTF-8 file name.
std::FILE* openFile(const std::string& utf8Path, const char* mode);

}  // namespace tarn::base
