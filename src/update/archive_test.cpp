/*
 * Writes small archives to disk with libarchive's own writer, extracts the executable from them
 * and compares content, permission bits and errors. writeArchive turns a list of Entry values into
 * a file, in list order, since that order decides which match is returned. The tests then call
 * extractBinary, which picks its reader by the archive name passed beside the path, or call one
 * reader directly. Tables of cases run the same steps over many archives, with SCOPED_TRACE naming
 * the row that failed.
 */
#include "update/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/test_support.hpp"
#include "update/platform.hpp"

namespace tarn::update {
namespace {

using base::testing::TestDir;

enum class Kind { file, dir, symlink, hardlink };

// One archive member to write. Only a file's content is stored, and only links use `target`.
struct Entry {
  std::string name;
  std::string content;
  Kind kind = Kind::file;
  unsigned int perm = 0755;
  std::string target;  // for links
};

Entry file(std::string name, std::string content, unsigned int perm = 0755) {
  return Entry{std::move(name), std::move(content), Kind::file, perm, ""};
}
Entry dir(std::string name) { return Entry{std::move(name), "", Kind::dir, 0755, ""}; }
Entry symlink(std::string name, std::string target) {
  return Entry{std::move(name), "", Kind::symlink, 0777, std::move(target)};
}
Entry hardlink(std::string name, std::string target) {
  return Entry{std::move(name), "", Kind::hardlink, 0755, std::move(target)};
}

// The bare tar is there to show that a tar without its gzip layer is refused.
enum class Format { tarGz, tar, zip };

// Writes an archive of `entries`, in order, to `path`.
void writeArchive(const std::string& path, Format format, const std::vector<Entry>& entries) {
  struct archive* a = archive_write_new();
  if (format == Format::zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    if (format == Format::tarGz) archive_write_add_filter_gzip(a);
  }
  // A plain ASSERT would only return from this helper and let the test go on without its archive;
  // the exception ends the test.
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(a);
    throw std::runtime_error("cannot write " + path);
  }
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // The mode type is narrower on Windows.
    archive_entry_set_perm(entry, static_cast<decltype(archive_entry_perm(entry))>(e.perm));
    switch (e.kind) {
      case Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // Set even when it is 0, and before the header is written, because the tar header carries
        // the size.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case Kind::dir:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.target.c_str());
        break;
      case Kind::hardlink:
        // To libarchive a hard link is a regular file with a link target, not a type of its own.
        // That is why the tar reader asks for the target as well as the type.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.target.c_str());
        break;
    }
    archive_write_header(a, entry);
    // An empty file consists of its header alone.
    if (e.kind == Kind::file && !e.content.empty()) {
      archive_write_data(a, e.content.data(), e.content.size());
    }
    archive_entry_free(entry);
  }
  // Closing writes what follows the last entry, such as the zip central directory that the reader
  // starts from.
  archive_write_close(a);
  archive_write_free(a);
}

const std::string kExe(kExecutableName);
const base::Context kNoDeadline = base::Context::background();

TEST(ExtractBinary, FindsTheExecutable) {
  struct Case {
    const char* name;
    Format format;
    std::vector<Entry> entries;
    const char* want;  // nullptr: not found
    unsigned int wantMode = 0;
  };
  // A row's archive may hold several candidates, and the reader returns at the first that fits:
  // with a/ and b/ both holding the name, "first" is expected. In the hard link row the link is
  // the only entry with the right name, so passing over it leaves nothing to find.
  const std::vector<Case> cases = {
      {"tar: at the root", Format::tarGz, {file("README.md", "read me"), file(kExe, "program")},
       "program", 0755},
      {"tar: in a folder", Format::tarGz,
       {dir("tarn_1_linux_amd64/"), file("tarn_1_linux_amd64/" + kExe, "deep", 0700)}, "deep", 0700},
      {"tar: first of two", Format::tarGz, {file("a/" + kExe, "first"), file("b/" + kExe, "second")},
       "first", 0755},
      {"tar: folder named like the executable skipped", Format::tarGz,
       {dir(kExe + "/"), file("bin/" + kExe, "real")}, "real", 0755},
      {"tar: symbolic link skipped", Format::tarGz,
       {symlink(kExe, "elsewhere"), file("bin/" + kExe, "real")}, "real", 0755},
      {"tar: hard link skipped", Format::tarGz,
       {file("bin/other", "other"), hardlink(kExe, "bin/other")}, nullptr, 0},
      {"tar: name must match exactly", Format::tarGz,
       {file(kExe + ".old", "no"), file("X" + kExe, "no")}, nullptr, 0},
      {"tar: permission bits as recorded", Format::tarGz, {file(kExe, "p", 0644)}, "p", 0644},
      {"tar: empty archive", Format::tarGz, {}, nullptr, 0},
      {"zip: in a folder", Format::zip, {file("dist/" + kExe, "zipped", 0751)}, "zipped", 0751},
      {"zip: folder named like the executable skipped", Format::zip,
       {dir(kExe + "/"), file("x/" + kExe, "real")}, "real", 0755},
      {"zip: missing", Format::zip, {file("README.md", "r")}, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir tmp;
    const std::string archiveName = c.format == Format::zip ? "tarn_1_windows_amd64.zip"
                                                            : "tarn_1_linux_amd64.tar.gz";
    // The file has no extension on purpose: the reader must be chosen by `archiveName`, not by the
    // path.
    const auto path = (tmp.path() / "tarn-update-test").string();
    writeArchive(path, c.format, c.entries);
    auto got = extractBinary(kNoDeadline, path, archiveName);
    if (c.want == nullptr) {
      // A failed ASSERT leaves the whole test, so the rows after it do not run; it comes first
      // because the next line needs a result that holds an error.
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, "archive does not contain " + kExe);
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_EQ(got->bytes, c.want);
      EXPECT_EQ(got->mode, c.wantMode);
    }
  }
}

TEST(ExtractBinary, LargeEntryReadWhole) {
  TestDir dir;
  // At 300 KiB the entry needs at least five reads into the 64 KiB buffer. The pattern repeats
  // every 251 bytes, which does not divide the buffer size, so a lost or swapped block changes the
  // content: byte 0 is 0, while byte 65536 is 175.
  std::string big(300 * 1024, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const auto path = (dir.path() / "a").string();
  writeArchive(path, Format::tarGz, {file(kExe, big)});
  auto got = extractBinaryFromTarGZ(kNoDeadline, path);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(got->bytes, big);
}

TEST(ExtractBinary, EntryPastTheLimitIsRefused) {
  // The tar header records the size; zip's local header may not, so there
  // the count of bytes read is what stops it.
  struct Case {
    const char* name;
    Format format;
    std::size_t size;
    bool fits;
  };
  // The limit itself still fits: 1024 is not greater than 1024, but 1025 is.
  const Case cases[] = {
      {"tar: at the limit", Format::tarGz, 1024, true},
      {"tar: one byte over", Format::tarGz, 1025, false},
      {"zip: at the limit", Format::zip, 1024, true},
      {"zip: far over", Format::zip, 100000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    const auto path = (dir.path() / "a").string();
    writeArchive(path, c.format, {file(kExe, std::string(c.size, 'x'))});
    // A limit of 1024 in place of the default of 256 MiB keeps the archives tiny.
    auto got = extractBinary(kNoDeadline, path, c.format == Format::zip ? "t.zip" : "t.tar.gz", 1024);
    if (c.fits) {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_EQ(got->bytes.size(), c.size);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, kExe + " in the archive is larger than 1 KiB");
    }
  }
}

// An empty program was once installed: it cannot start.
TEST(ExtractBinary, AnEmptyExecutableIsRefused) {
  // The reader finds the entry by name, but its first read returns 0 bytes, so nothing is
  // collected. Both formats go through the same check.
  for (const Format format : {Format::tarGz, Format::zip}) {
    SCOPED_TRACE(format == Format::zip ? "zip" : "tar.gz");
    TestDir dir;
    const auto path = (dir.path() / "a").string();
    writeArchive(path, format, {file(kExe, "")});
    auto got = extractBinary(kNoDeadline, path, format == Format::zip ? "t.zip" : "t.tar.gz");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, kExe + " in the archive is empty");
  }
}

// The update's deadline covers the archive: an ended context stops the
// read, whatever the format, with the context's own error and kind. (An
// archive with gigabytes of zeros before the program once kept the CPU busy
// for seconds past --timeout.)
TEST(ExtractBinary, AnEndedContextStopsTheRead) {
  const base::Context cancelled = base::Context::withCancel(kNoDeadline);
  cancelled.cancel();
  // A deadline of this very moment needs no sleep in the test.
  const base::Context expired = base::Context::withDeadline(kNoDeadline, base::Clock::now());
  struct Case {
    const char* name;
    // A reference, so the contexts have to outlive the table; both are declared before it.
    const base::Context& ctx;
    const char* want;
    base::ErrorKind kind;
  };
  const Case cases[] = {
      {"cancelled", cancelled, ": context canceled", base::ErrorKind::canceled},
      {"past its deadline", expired, ": context deadline exceeded", base::ErrorKind::deadline_exceeded},
  };
  for (const auto& c : cases) {
    for (const Format format : {Format::tarGz, Format::zip}) {
      SCOPED_TRACE(std::string(c.name) + (format == Format::zip ? ", zip" : ", tar.gz"));
      TestDir dir;
      const auto path = (dir.path() / "a").string();
      writeArchive(path, format, {file("README.md", "read me"), file(kExe, "program")});
      auto got = extractBinary(c.ctx, path, format == Format::zip ? "t.zip" : "t.tar.gz");
      ASSERT_FALSE(got.has_value());
      // Only the end is compared, because the words before it depend on the step that met the
      // ended context: opening the archive, which also names the path, or reading a header.
      EXPECT_TRUE(got.error().message.ends_with(c.want)) << got.error().message;
      EXPECT_EQ(got.error().kind, c.kind);
    }
  }
}

// Entries before the program in a zip archive are passed over by seeking,
// never decompressed: one whose compressed data is garbage is no obstacle.
TEST(ExtractBinary, ZipEntriesBeforeTheProgramAreNotDecompressed) {
  TestDir dir;
  const auto path = (dir.path() / "a.zip").string();
  // The padding goes first so that the reader has to get past it. A mebibyte of zeros deflates to
  // about a kilobyte, which still leaves room for the 64 bytes overwritten below.
  writeArchive(path, Format::zip, {file("padding", std::string(1 << 20, '\0')), file(kExe, "program")});
  // The first local header: 30 bytes, the name, the extra field, then the
  // deflated data, which becomes 64 bytes of 0xFF (an invalid block type).
  std::string bytes = base::testing::readFile(path);
  ASSERT_GT(bytes.size(), 30U);
  // Reads a two-byte number, low byte first, as zip stores it: 07 00 gives 7. The casts to
  // unsigned char keep bytes from 0x80 up from turning negative where char is signed.
  const auto le16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
           (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
  };
  // The header holds the length of the name at offset 26 and that of the extra field at 28.
  // "padding" has 7 letters, so the data starts at 37 plus the extra field.
  const std::size_t data = 30 + le16(26) + le16(28);
  ASSERT_LT(data + 64, bytes.size());
  // As many bytes go in as come out, so the offsets in the central directory still point to the
  // right places.
  bytes.replace(data, 64, std::string(64, '\xFF'));
  base::testing::writeFile(path, bytes);
  auto got = extractBinary(kNoDeadline, path, "t.zip");
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(got->bytes, "program");
}

TEST(ExtractBinary, TarWithoutGzipIsRefused) {
  TestDir dir;
  const auto path = (dir.path() / "plain").string();
  // The executable is present and intact, so the missing gzip layer is the one reason to fail.
  writeArchive(path, Format::tar, {file(kExe, "program")});
  auto got = extractBinary(kNoDeadline, path, "tarn_1_linux_amd64.tar.gz");
  ASSERT_FALSE(got.has_value());
  // libarchive can read this tar, so the refusal comes from the reader's own look at the filter
  // after the first header.
  EXPECT_EQ(got.error().message, "gzip: invalid header");
}

TEST(ExtractBinary, ChoosesTheReaderByName) {
  TestDir dir;
  const auto path = (dir.path() / "z").string();
  writeArchive(path, Format::zip, {file(kExe, "zipped")});
  // ".zip" in another case is not a zip name: the file is read as tar.gz.
  EXPECT_FALSE(extractBinary(kNoDeadline, path, "tarn_1_windows_amd64.ZIP").has_value());
  // The same file opens under the lower-case name, which shows that the failure above came from
  // the name and not from the content.
  EXPECT_TRUE(extractBinary(kNoDeadline, path, "tarn_1_windows_amd64.zip").has_value());
}

TEST(ExtractBinary, NotAnArchive) {
  TestDir dir;
  const auto path = dir.file("junk", "this is not an archive at all");
  // Only the failure is checked, not its text, since the wording for junk is partly libarchive's.
  EXPECT_FALSE(extractBinaryFromTarGZ(kNoDeadline, path).has_value());
  EXPECT_FALSE(extractBinaryFromZip(kNoDeadline, path).has_value());
  // A path that does not exist fails when the file is opened, before libarchive has a reader for
  // it.
  EXPECT_FALSE(extractBinaryFromTarGZ(kNoDeadline, (dir.path() / "missing").string()).has_value());
}

}  // namespace
}  // namespace tarn::update
