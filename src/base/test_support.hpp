#pragma once
// Small helpers shared by unit and integration tests in every folder: an
// environment variable set for a test's length, and a temporary file that
// stands in for stdout or stderr.
//
// Header-only and POSIX-only, like the tests that use it.

#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace tarn::base::testing {

/// Sets (or, given no value, unsets) an environment variable for the life of
/// the object and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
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
