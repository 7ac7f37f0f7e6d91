/*
 * Loads a DLL by trying names in order and looks up its exports through the handle kept in the
 * returned object.
 */
#include <windows.h>

#include <string>

#include "update/shared_library.hpp"

namespace tarn::update {

base::Result<SharedLibrary> SharedLibrary::open(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // The first name that loads wins; later ones are not tried.
    if (HMODULE handle = LoadLibraryA(name)) return SharedLibrary(static_cast<void*>(handle));
  }
  return base::fail(std::string(names.size() > 0 ? *names.begin() : "library") +
                    ": cannot be loaded (error " + std::to_string(GetLastError()) + ")");
}

void* SharedLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace tarn::update
