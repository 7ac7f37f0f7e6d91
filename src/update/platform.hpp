#pragma once
// The names of the platform this program was built for, as release archives
// spell them ("tarn_<version>_<os>_<arch>.tar.gz"), and the name of the
// executable inside such an archive.

#include <string_view>

namespace tarn::update {

#if defined(_WIN32)
inline constexpr std::string_view kOS = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kOS = "darwin";
#elif defined(__linux__)
inline constexpr std::string_view kOS = "linux";
#else
#error "no release archives are made for this operating system"
#endif

#if defined(__x86_64__) || defined(_M_X64) || defined(_M_AMD64)
inline constexpr std::string_view kArch = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kArch = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr std::string_view kArch = "386";
#elif defined(__arm__) || defined(_M_ARM)
inline constexpr std::string_view kArch = "arm";
#else
#error "no release archives are made for this processor"
#endif

// The executable's file name inside a release archive.
#if defined(_WIN32)
inline constexpr std::string_view kExecutableName = "tarn.exe";
#else
inline constexpr std::string_view kExecutableName = "tarn";
#endif

}  // namespace tarn::update
