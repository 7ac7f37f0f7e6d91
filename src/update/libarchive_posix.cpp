/*
 * Fills the Libarchive table at run time: it opens the shared library under one of several
 * platform names, then binds each table member to the exported function it is named after. The
 * caller gets either a full table or an error that starts with "tarn update needs libarchive", so
 * it need not check single members for null.
 */
#include <string>

#include "base/shared_library.hpp"
#include "update/libarchive.hpp"

namespace tarn::update {

base::Result<Libarchive> loadLibarchive() {
  auto lib = base::SharedLibrary::open(
      {"libarchive.so.13", "libarchive.13.dylib", "libarchive.dll", "archive.dll"});
  if (!lib) return base::fail("tarn update needs libarchive: " + lib.error().message);
  Libarchive out;
  // The chain stops at the first bind that returns false and leaves the later members null. A new
  // member of Libarchive needs its own bind here, or it stays null in a table that still counts as
  // complete.
  const bool complete =
      lib->bind("archive_read_free", out.read_free) &&
      lib->bind("archive_error_string", out.error_string) &&
      lib->bind("archive_entry_pathname", out.entry_pathname) &&
      lib->bind("archive_entry_perm", out.entry_perm) &&
      lib->bind("archive_entry_size_is_set", out.entry_size_is_set) &&
      lib->bind("archive_entry_size", out.entry_size) &&
      lib->bind("archive_read_data", out.read_data) &&
      lib->bind("archive_read_new", out.read_new) &&
      lib->bind("archive_read_set_callback_data", out.read_set_callback_data) &&
      lib->bind("archive_read_set_read_callback", out.read_set_read_callback) &&
      lib->bind("archive_read_set_seek_callback", out.read_set_seek_callback) &&
      lib->bind("archive_read_set_skip_callback", out.read_set_skip_callback) &&
      lib->bind("archive_read_open1", out.read_open1) &&
      lib->bind("archive_set_error", out.set_error) &&
      lib->bind("archive_read_support_filter_gzip", out.read_support_filter_gzip) &&
      lib->bind("archive_read_support_format_tar", out.read_support_format_tar) &&
      lib->bind("archive_read_next_header", out.read_next_header) &&
      lib->bind("archive_filter_code", out.filter_code) &&
      lib->bind("archive_entry_filetype", out.entry_filetype) &&
      lib->bind("archive_entry_hardlink", out.entry_hardlink) &&
      lib->bind("archive_read_support_format_zip_seekable", out.read_support_format_zip_seekable);
  if (!complete) return base::fail("tarn update needs libarchive: it lacks " + lib->missing());
  return out;
}

}  // namespace tarn::update
