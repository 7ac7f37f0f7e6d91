/*
 * Wraps the system's dynamic loader: open() keeps the handle of the first name that loads, and
 * symbol() searches that handle.
 */
#include <dlfcn.h>

#include <string>

#include "base/shared_library.hpp"

namespace tarn::base {

base::Result<SharedLibrary> SharedLibrary::open(std::initializer_list<const char*> names) {
  std::string firstError;
  for (const char* name : names) {
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return SharedLibrary(handle);
    if (firstError.empty()) {
      // dlerror() also clears the message, so one call must serve both test and text.
      const char* why = dlerror();
      firstError = why != nullptr ? why : std::string(name) + ": cannot be loaded";
    }
  }
  return base::fail(firstError);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace tarn::base
