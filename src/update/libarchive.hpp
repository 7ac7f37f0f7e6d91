#pragma once
// The libarchive functions `tarn update` uses, as a table. Where libarchive
// is a shared library it is opened when the first archive is read, so that
// the dashboard and the other commands never map it; a static Windows build
// links it in and the table points at the linked functions.

#include <archive.h>
#include <archive_entry.h>

#include "base/result.hpp"

namespace tarn::update {

struct Libarchive {
  decltype(&::archive_read_free) read_free = nullptr;
  decltype(&::archive_error_string) error_string = nullptr;
  decltype(&::archive_entry_pathname) entry_pathname = nullptr;
  decltype(&::archive_entry_perm) entry_perm = nullptr;
  decltype(&::archive_entry_size_is_set) entry_size_is_set = nullptr;
  decltype(&::archive_entry_size) entry_size = nullptr;
  decltype(&::archive_read_data) read_data = nullptr;
  decltype(&::archive_read_new) read_new = nullptr;
  decltype(&::archive_read_set_callback_data) read_set_callback_data = nullptr;
  decltype(&::archive_read_set_read_callback) read_set_read_callback = nullptr;
  decltype(&::archive_read_set_seek_callback) read_set_seek_callback = nullptr;
  decltype(&::archive_read_set_skip_callback) read_set_skip_callback = nullptr;
  decltype(&::archive_read_open1) read_open1 = nullptr;
  decltype(&::archive_set_error) set_error = nullptr;
  decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip = nullptr;
  decltype(&::archive_read_support_format_tar) read_support_format_tar = nullptr;
  decltype(&::archive_read_next_header) read_next_header = nullptr;
  decltype(&::archive_filter_code) filter_code = nullptr;
  decltype(&::archive_entry_filetype) entry_filetype = nullptr;
  decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
  decltype(&::archive_read_support_format_zip_seekable) read_support_format_zip_seekable = nullptr;
};

// The table, or why libarchive cannot be had.
base::Result<Libarchive> loadLibarchive();

}  // namespace tarn::update
