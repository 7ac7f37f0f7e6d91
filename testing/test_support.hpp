#pragma once
// Small helpers shared by unit and integration tests in every folder: a
// private folder, whole-file reads and writes, an environment variable set
// for a test's length, and a temporary file that stands in for stdout or
// stderr; portable forms of setenv, unsetenv, mkdtemp and "am I root".
//
// Header-only; builds on POSIX systems and on Windows.

#include <stdlib.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tarn::base::testing {

/// Whether this build runs on Windows, for tests whose expectations differ there.
#if defined(_WIN32)
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

/// Sets an environment variable for this process.
inline void setEnv(const std::string& name, const std::string& value) {
#if defined(_WIN32)
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

/// Removes an environment variable from this process.
inline void unsetEnv(const std::string& name) {
#if defined(_WIN32)
  // An empty value removes the variable on Windows.
  ::_putenv_s(name.c_str(), "");
#else
  ::unsetenv(name.c_str());
#endif
}

/// A new folder under the temporary folder, its name starting with `prefix`.
inline std::filesystem::path makeTempDir(const std::string& prefix) {
  const auto base = std::filesystem::temp_directory_path();
#if defined(_WIN32)
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto p = base / (prefix + std::to_string(random() % 1000000000ULL));
    std::error_code ec;
    // create_directory is false for a folder that was already there.
    if (std::filesystem::create_directory(p, ec)) return p;
  }
  throw std::runtime_error("cannot create a temporary folder");
#else
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
#endif
}

/// Whether permission checks pass for this process whatever the file modes
/// (root on POSIX systems; on Windows modes are not what decides).
inline bool ignoresFileModes() {
#if defined(_WIN32)
  return true;
#else
  return ::geteuid() == 0;
#endif
}

/// Everything in a file ("" when it cannot be read).
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Writes `content` to a file, creating the folders it goes in.
inline void writeFile(const std::filesystem::path& p, const std::string& content) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

/// A file's permission bits, as in 0640.
inline unsigned fileMode(const std::filesystem::path& p) {
  return static_cast<unsigned>(std::filesystem::status(p).permissions() &
                               std::filesystem::perms::all);
}

/// The names of what a folder holds, in the order the system lists them.
inline std::vector<std::string> fileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

/// A private folder for one test, removed with everything in it at the end.
class TestDir {
 public:
  TestDir() : path_(makeTempDir("tarn-unit-")) {}
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;
  ~TestDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  /// Where the folder is.
  const std::filesystem::path& path() const { return path_; }

  /// Writes `content` to `name` in the folder and returns its path.
  std::string file(const std::string& name, const std::string& content) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

/// Sets (or, given no value, unsets) an environment variable for the life of
/// the object and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setEnv(name, *value);
    } else {
      unsetEnv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setEnv(name_, *old_);
    } else {
      unsetEnv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// An anonymous temporary file to hand to code that prints to a FILE*; the
/// test reads back what was written with text().
class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {}
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;
  ~CapturedFile() { std::fclose(file_); }

  /// The file to print to.
  std::FILE* get() const { return file_; }

  /// Everything written so far.
  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, file_)) out.append(buf, n);
    return out;
  }

 private:
  std::FILE* file_;
};

}  // namespace tarn::base::testing
