#include "update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/native.hpp"
#include "base/text.hpp"
#include "update/paths.hpp"
#include "update/platform.hpp"
#include "update/libarchive.hpp"

namespace tarn::update {

namespace {

// The loaded library, or why it could not be loaded; opened once.
base::Result<const Libarchive*> libarchive() {
  static const base::Result<Libarchive> loaded = loadLibarchive();
  if (!loaded) return base::fail(loaded.error());
  return &*loaded;
}

// The library once openArchive has loaded it: every reader comes from there.
const Libarchive& la() { return **libarchive(); }

struct ArchiveFree {
  void operator()(struct archive* a) const {
    if (a != nullptr) la().read_free(a);
  }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

constexpr std::size_t kBlockSize = 64 * 1024;

// The error number given to libarchive for a failure that is not the
// system's (what libarchive itself uses, privately, as ARCHIVE_ERRNO_MISC).
constexpr int kOwnFailure = -1;

base::Error archiveError(struct archive* a, std::string_view what) {
  const char* msg = la().error_string(a);
  return base::Error(fmt::format("{}: {}", what, msg != nullptr ? msg : "archive error"));
}

base::Error notFound() {
  return base::Error(fmt::format("archive does not contain {}", kExecutableName));
}

bool isExecutableEntry(struct archive_entry* entry) {
  const char* name = la().entry_pathname(entry);
  return name != nullptr && slashBaseName(name) == kExecutableName;
}

base::Error tooLarge(std::size_t limit) {
  return base::Error(
      fmt::format("{} in the archive is larger than {}", kExecutableName, base::sizeText(limit)));
}

// The archive file as libarchive reads it: block by block through these
// callbacks, so that the run's deadline is looked at between any two blocks,
// inside libarchive's own walk over entries it skips as well. (A gzip stream
// must be decompressed to get past an entry; a zip archive's entries are
// found through its central directory and passed over by seeking.)
struct Source {
  std::FILE* file = nullptr;
  const base::Context* ctx = nullptr;
  std::vector<char> block = std::vector<char>(kBlockSize);
  // Why reading stopped, when it was the context that stopped it.
  std::optional<base::Error> ended;

  ~Source() {
    if (file != nullptr) std::fclose(file);
  }
  bool stop(struct archive* a) {
    if (ended) return true;
    ended = ctx->err();
    if (!ended) return false;
    la().set_error(a, kOwnFailure, "%s", ended->message.c_str());
    return true;
  }
};

la_ssize_t readBlock(struct archive* a, void* data, const void** out) {
  auto* src = static_cast<Source*>(data);
  if (src->stop(a)) return ARCHIVE_FATAL;
  const std::size_t n = std::fread(src->block.data(), 1, src->block.size(), src->file);
  // Looked at once more after the wait a read may be (a pipe, a slow disk).
  if (src->stop(a)) return ARCHIVE_FATAL;
  if (n == 0 && std::ferror(src->file) != 0) {
    la().set_error(a, kOwnFailure, "read error");
    return ARCHIVE_FATAL;
  }
  *out = src->block.data();
  return static_cast<la_ssize_t>(n);
}

// Downloads stay far below 2 GiB (kDownloadLimit), so a long offset always
// reaches, even where long has 32 bits.
la_int64_t seekTo(struct archive* a, void* data, la_int64_t offset, int whence) {
  auto* src = static_cast<Source*>(data);
  if (src->stop(a)) return ARCHIVE_FATAL;
  if (offset < std::numeric_limits<long>::min() || offset > std::numeric_limits<long>::max() ||
      std::fseek(src->file, static_cast<long>(offset), whence) != 0) {
    return ARCHIVE_FATAL;
  }
  const long at = std::ftell(src->file);
  return at < 0 ? ARCHIVE_FATAL : at;
}

// Moves forward without reading; 0 tells libarchive to read past instead
// (a pipe cannot seek).
la_int64_t skipAhead(struct archive* a, void* data, la_int64_t request) {
  auto* src = static_cast<Source*>(data);
  if (src->stop(a) || request <= 0 || request > std::numeric_limits<long>::max()) return 0;
  if (std::fseek(src->file, static_cast<long>(request), SEEK_CUR) != 0) return 0;
  return request;
}

// An open archive and the file under it; the reader goes first.
struct OpenArchive {
  std::unique_ptr<Source> source;
  ArchivePtr archive;

  // The failure of a read, as the context ended it or as libarchive says.
  base::Error failure(std::string_view what) const {
    if (source->ended) return base::wrap(what, *source->ended);
    return archiveError(archive.get(), what);
  }
};

// Opens `path` with the formats and filters that `setup` enables.
template <class Setup>
base::Result<OpenArchive> openArchive(const base::Context& ctx, const std::string& path, Setup setup) {
  if (auto lib = libarchive(); !lib) return base::fail(std::move(lib.error()));
  OpenArchive out;
  out.source = std::make_unique<Source>();
  out.source->ctx = &ctx;
  out.source->file = base::openFile(path, "rb");
  if (out.source->file == nullptr) {
    return base::fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  }
  out.archive.reset(la().read_new());
  if (!out.archive) return base::fail("cannot allocate an archive reader");
  struct archive* a = out.archive.get();
  setup(a);
  la().read_set_callback_data(a, out.source.get());
  la().read_set_read_callback(a, readBlock);
  la().read_set_seek_callback(a, seekTo);
  la().read_set_skip_callback(a, skipAhead);
  if (la().read_open1(a) != ARCHIVE_OK) return base::fail(out.failure(fmt::format("open {}", path)));
  return out;
}

base::Result<ExtractedBinary> readEntry(const OpenArchive& open, struct archive_entry* entry,
                                        std::size_t limit) {
  struct archive* a = open.archive.get();
  ExtractedBinary out;
  out.mode = static_cast<unsigned int>(la().entry_perm(entry)) & 0777U;
  // The recorded size is only a claim: the count below is what holds.
  if (la().entry_size_is_set(entry) != 0 &&
      static_cast<std::uint64_t>(la().entry_size(entry)) > limit) {
    return base::fail(tooLarge(limit));
  }
  std::vector<char> buf(kBlockSize);
  for (;;) {
    const la_ssize_t n = la().read_data(a, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) return base::fail(open.failure("read archive entry"));
    if (static_cast<std::size_t>(n) > limit - out.bytes.size()) return base::fail(tooLarge(limit));
    out.bytes.append(buf.data(), static_cast<std::size_t>(n));
  }
  // An empty file would be installed as a program that cannot start.
  if (out.bytes.empty()) return base::fail(fmt::format("{} in the archive is empty", kExecutableName));
  return out;
}

}  // namespace

base::Result<ExtractedBinary> extractBinary(const base::Context& ctx, const std::string& path,
                                            std::string_view archiveName, std::size_t limit) {
  if (archiveName.ends_with(".zip")) return extractBinaryFromZip(ctx, path, limit);
  return extractBinaryFromTarGZ(ctx, path, limit);
}

base::Result<ExtractedBinary> extractBinaryFromTarGZ(const base::Context& ctx, const std::string& path,
                                                     std::size_t limit) {
  auto opened = openArchive(ctx, path, [](struct archive* a) {
    la().read_support_filter_gzip(a);
    la().read_support_format_tar(a);
  });
  if (!opened) return base::fail(std::move(opened.error()));
  struct archive* a = opened->archive.get();
  bool first = true;
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = la().read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return base::fail(opened->failure("read tar archive"));
    if (first) {
      // Without a gzip layer libarchive would read a bare tar as well; a
      // release archive that is not compressed is not one we made.
      first = false;
      if (la().filter_code(a, 0) != ARCHIVE_FILTER_GZIP) return base::fail("gzip: invalid header");
    }
    // Links (hard or symbolic) and directories are not the executable.
    if (la().entry_filetype(entry) != AE_IFREG || la().entry_hardlink(entry) != nullptr) {
      continue;
    }
    if (isExecutableEntry(entry)) return readEntry(*opened, entry, limit);
  }
  if (first && la().filter_code(a, 0) != ARCHIVE_FILTER_GZIP) {
    return base::fail("gzip: invalid header");
  }
  return base::fail(notFound());
}

base::Result<ExtractedBinary> extractBinaryFromZip(const base::Context& ctx, const std::string& path,
                                                   std::size_t limit) {
  // The seekable reader walks the central directory, which is what a zip
  // archive's table of contents really is, and seeks to the entry it wants
  // without decompressing those before it.
  auto opened =
      openArchive(ctx, path, [](struct archive* a) { la().read_support_format_zip_seekable(a); });
  if (!opened) return base::fail(std::move(opened.error()));
  struct archive* a = opened->archive.get();
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = la().read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return base::fail(opened->failure("read zip archive"));
    // A directory entry has no content to install.
    if (la().entry_filetype(entry) == AE_IFDIR) continue;
    if (isExecutableEntry(entry)) return readEntry(*opened, entry, limit);
  }
  return base::fail(notFound());
}

}  // namespace tarn::update
