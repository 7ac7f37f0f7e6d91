#pragma once
// The few system calls the settings code needs, under one set of names for
// POSIX and Windows. fs_posix.cpp / fs_windows.cpp implement them; the
// portable logic in fs.cpp and config_dir.cpp is built on top.

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace tarn::config::sys {

/// Opens `path` for reading; a descriptor, or -1 with errno set.
int openForRead(const std::string& path);

/// Creates or truncates `path` for writing; a new file may be read and
/// written by its owner only. A descriptor, or -1 with errno set.
int openForWrite(const std::string& path);

/// Reads up to `size` bytes; the count, 0 at the end, or -1 with errno set.
std::ptrdiff_t readSome(int fd, char* buf, std::size_t size);

/// Writes up to `size` bytes; the count, or -1 with errno set.
std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size);

/// Closes `fd`; 0, or -1 with errno set.
int closeFile(int fd);

/// Looks `path` up: 0 and `isDir` set when it exists, else the errno value.
int statPath(const std::string& path, bool& isDir);

/// Creates the single directory `path` (owner-only where the system has
/// such permissions); 0, or -1 with errno set.
int makeDir(const std::string& path);

/// The value of the environment variable `name`; empty when it is unset.
std::string env(const char* name);

/// The value of the environment variable `name`, or an error reading
/// `missing` when it is unset or empty.
base::Result<std::string> requireEnv(const char* name, const char* missing);

}  // namespace tarn::config::sys
