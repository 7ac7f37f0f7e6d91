#pragma once
// The few system calls the settings code needs, under one set of names for
// POSIX and Windows. fs_posix.cpp / fs_windows.cpp implement them; the
// portable logic in fs.cpp and config_dir.cpp is built on top.

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace tarn::config::sys {

/// Opens `path` for reading, without waiting for a writer should it be a
/// FIFO. A descriptor, or -1 with errno set.
int openForRead(const std::string& path);

/// What an open file is.
enum class FileKind { regular, directory, other };
/// Looks the open file up: 0 and `kind` set, else the errno value.
int fileKind(int fd, FileKind& kind);

/// Creates `path`, which must not exist yet, for writing, readable and
/// writable by its owner only. A descriptor, or -1 with errno set (EEXIST
/// when the name is taken).
int createNew(const std::string& path);

/// The permission bits of the existing file `path`: 0 and `mode` set, else
/// the errno value.
int permissions(const std::string& path, unsigned& mode);

/// Sets the permission bits of an open file; 0, or -1 with errno set.
int setPermissions(int fd, unsigned mode);

/// Reads up to `size` bytes; the count, 0 at the end, or -1 with errno set.
std::ptrdiff_t readSome(int fd, char* buf, std::size_t size);

/// Writes up to `size` bytes; the count, or -1 with errno set.
std::ptrdiff_t writeSome(int fd, const char* data, std::size_t size);

/// Flushes the file's data to the disk; 0, or -1 with errno set.
int syncFile(int fd);

/// Closes `fd`; 0, or -1 with errno set.
int closeFile(int fd);

/// Puts `from` in the place of `to` in one step, so that a reader of `to`
/// sees the old file or the new one, never a part; 0, or -1 with errno set.
int replaceFile(const std::string& from, const std::string& to);

/// Flushes the entries of directory `dir` (a rename in it) to the disk,
/// where the system needs that; 0, or -1 with errno set.
int syncDir(const std::string& dir);

/// Removes the file `path`; 0, or -1 with errno set.
int removeFile(const std::string& path);

/// The text of the symbolic link `path`: 0 and `target` set; EINVAL when
/// `path` is not a link; else the errno value.
int readLink(const std::string& path, std::string& target);

/// Opens (creating, owner-only) the lock file `path` and waits until this
/// process holds its exclusive advisory lock, which ends when the
/// descriptor is closed. A descriptor, or -1 with errno set.
int openLocked(const std::string& path);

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
