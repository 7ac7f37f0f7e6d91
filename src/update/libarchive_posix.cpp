#include <bit>
#include <string>
#include <type_traits>

#include "update/libarchive.hpp"
#include "update/shared_library.hpp"

namespace tarn::update {

base::Result<Libarchive> loadLibarchive() {
  auto lib = SharedLibrary::open({"libarchive.so.13", "libarchive.13.dylib", "libarchive.dll",
                                  "archive.dll"});
  if (!lib) return base::fail("tarn update needs libarchive: " + lib.error().message);
  Libarchive out;
  std::string missing;
  const auto bind = [&](const char* name, auto& fn) {
    void* address = lib->symbol(name);
    if (address == nullptr) {
      missing = name;
      return false;
    }
    fn = std::bit_cast<std::remove_reference_t<decltype(fn)>>(address);
    return true;
  };
  const bool complete =
      bind("archive_read_free", out.read_free) &&
      bind("archive_error_string", out.error_string) &&
      bind("archive_entry_pathname", out.entry_pathname) &&
      bind("archive_entry_perm", out.entry_perm) &&
      bind("archive_entry_size_is_set", out.entry_size_is_set) &&
      bind("archive_entry_size", out.entry_size) &&
      bind("archive_read_data", out.read_data) &&
      bind("archive_read_new", out.read_new) &&
      bind("archive_read_open_filename", out.read_open_filename) &&
      bind("archive_read_support_filter_gzip", out.read_support_filter_gzip) &&
      bind("archive_read_support_format_tar", out.read_support_format_tar) &&
      bind("archive_read_next_header", out.read_next_header) &&
      bind("archive_filter_code", out.filter_code) &&
      bind("archive_entry_filetype", out.entry_filetype) &&
      bind("archive_entry_hardlink", out.entry_hardlink) &&
      bind("archive_read_support_format_zip_seekable", out.read_support_format_zip_seekable);
  if (!complete) return base::fail("tarn update needs libarchive: it lacks " + missing);
  return out;
}


}  // namespace tarn::update
