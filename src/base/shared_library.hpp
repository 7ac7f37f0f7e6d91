#pragma once
// A shared library opened while the program runs, so that what only some
// runs need (libcurl for the network, libarchive and libcrypto for `tarn
// update`) is not mapped, relocated and paid for by every other run, such as
// `tarn version` or `tarn help`. Once opened it stays for the process's life.
// (POSIX systems; the Windows build links these libraries in.)

#include <bit>
#include <initializer_list>
#include <string>

#include "base/result.hpp"

namespace tarn::base {

class SharedLibrary {
 public:
  // Opens the first of `names` the system's loader finds. Fails with the
  // loader's message for the first name.
  static base::Result<SharedLibrary> open(std::initializer_list<const char*> names);

  // The address of `name`, or nullptr when the library lacks it.
  void* symbol(const char* name) const;

  // Points the function pointer `fn` at `name` and returns true; when the
  // library lacks it, returns false and keeps `name` as missing() if no
  // earlier bind() failed.
  template <class Fn>
  bool bind(const char* name, Fn& fn) {
    void* address = symbol(name);
    if (address == nullptr) {
      if (missing_.empty()) missing_ = name;
      return false;
    }
    fn = std::bit_cast<Fn>(address);
    return true;
  }
  // The first function bind() did not find; empty while none was missing.
  const std::string& missing() const { return missing_; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
  std::string missing_;
};

}  // namespace tarn::base
