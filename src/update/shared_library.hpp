#pragma once
// A shared library opened while the program runs, so that what only one
// command needs (libarchive, for `tarn update`) is not mapped, relocated and
// paid for by every other run. Once opened it stays for the process's life.
// (POSIX systems; the Windows build links libarchive in.)

#include <initializer_list>
#include <string>

#include "base/result.hpp"

namespace tarn::update {

class SharedLibrary {
 public:
  // Opens the first of `names` the system's loader finds. Fails with the
  // loader's message for the first name.
  static base::Result<SharedLibrary> open(std::initializer_list<const char*> names);

  // The address of `name`, or nullptr when the library lacks it.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace tarn::update
