// The Windows build is one static executable: libarchive is linked in, and
// the table points at its functions.
#include "update/libarchive.hpp"

namespace tarn::update {

// No step here can fail, so the result holds a table on every call; the Result type is there
// because the POSIX loader shares this declaration.
base::Result<Libarchive> loadLibarchive() {
  Libarchive out;
  // Each member is set by hand, and one added to Libarchive but not here would compile and stay
  // null until its first call crashed. A wrong signature, by contrast, does not compile, since the
  // member types are taken from the functions themselves.
  out.read_free = &::archive_read_free;
  out.error_string = &::archive_error_string;
  out.entry_pathname = &::archive_entry_pathname;
  out.entry_perm = &::archive_entry_perm;
  out.entry_size_is_set = &::archive_entry_size_is_set;
  out.entry_size = &::archive_entry_size;
  out.read_data = &::archive_read_data;
  out.read_new = &::archive_read_new;
  out.read_set_callback_data = &::archive_read_set_callback_data;
  out.read_set_read_callback = &::archive_read_set_read_callback;
  out.read_set_seek_callback = &::archive_read_set_seek_callback;
  out.read_set_skip_callback = &::archive_read_set_skip_callback;
  out.read_open1 = &::archive_read_open1;
  out.set_error = &::archive_set_error;
  out.read_support_filter_gzip = &::archive_read_support_filter_gzip;
  out.read_support_format_tar = &::archive_read_support_format_tar;
  out.read_next_header = &::archive_read_next_header;
  out.filter_code = &::archive_filter_code;
  out.entry_filetype = &::archive_entry_filetype;
  out.entry_hardlink = &::archive_entry_hardlink;
  out.read_support_format_zip_seekable = &::archive_read_support_format_zip_seekable;
  return out;
}

}  // namespace tarn::update
