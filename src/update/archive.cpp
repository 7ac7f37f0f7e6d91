#include "update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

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
  void operator()(struct archive* a) const { la().read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

constexpr std::size_t kBlockSize = 64 * 1024;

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

base::Result<ExtractedBinary> readEntry(struct archive* a, struct archive_entry* entry,
                                        std::size_t limit) {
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
    if (n < 0) return base::fail(archiveError(a, "read archive entry"));
    if (static_cast<std::size_t>(n) > limit - out.bytes.size()) return base::fail(tooLarge(limit));
    out.bytes.append(buf.data(), static_cast<std::size_t>(n));
  }
  // An empty file would be installed as a program that cannot start.
  if (out.bytes.empty()) return base::fail(fmt::format("{} in the archive is empty", kExecutableName));
  return out;
}

// Opens `path` with the formats and filters that `setup` enables.
template <class Setup>
base::Result<ArchivePtr> openArchive(const std::string& path, Setup setup) {
  if (auto lib = libarchive(); !lib) return base::fail(std::move(lib.error()));
  ArchivePtr a(la().read_new());
  if (!a) return base::fail("cannot allocate an archive reader");
  setup(a.get());
  if (la().read_open_filename(a.get(), path.c_str(), kBlockSize) != ARCHIVE_OK) {
    return base::fail(archiveError(a.get(), fmt::format("open {}", path)));
  }
  return a;
}

}  // namespace

base::Result<ExtractedBinary> extractBinary(const std::string& path, std::string_view archiveName,
                                            std::size_t limit) {
  if (archiveName.ends_with(".zip")) return extractBinaryFromZip(path, limit);
  return extractBinaryFromTarGZ(path, limit);
}

base::Result<ExtractedBinary> extractBinaryFromTarGZ(const std::string& path, std::size_t limit) {
  auto opened = openArchive(path, [](struct archive* a) {
    la().read_support_filter_gzip(a);
    la().read_support_format_tar(a);
  });
  if (!opened) return base::fail(std::move(opened.error()));
  struct archive* a = opened->get();
  bool first = true;
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = la().read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return base::fail(archiveError(a, "read tar archive"));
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
    if (isExecutableEntry(entry)) return readEntry(a, entry, limit);
  }
  if (first && la().filter_code(a, 0) != ARCHIVE_FILTER_GZIP) {
    return base::fail("gzip: invalid header");
  }
  return base::fail(notFound());
}

base::Result<ExtractedBinary> extractBinaryFromZip(const std::string& path, std::size_t limit) {
  // The seekable reader walks the central directory, which is what a zip
  // archive's table of contents really is.
  auto opened = openArchive(path, [](struct archive* a) { la().read_support_format_zip_seekable(a); });
  if (!opened) return base::fail(std::move(opened.error()));
  struct archive* a = opened->get();
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = la().read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return base::fail(archiveError(a, "read zip archive"));
    // A directory entry has no content to install.
    if (la().entry_filetype(entry) == AE_IFDIR) continue;
    if (isExecutableEntry(entry)) return readEntry(a, entry, limit);
  }
  return base::fail(notFound());
}

}  // namespace tarn::update
