// The deadline reaches into libarchive's own walk over the entries before
// the program: the archive comes through a pipe, and the context ends while
// the reader is in the middle of an entry it only passes over.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/test_support.hpp"
#include "update/archive.hpp"
#include "update/platform.hpp"

namespace tarn::update {
namespace {

// A gzip-compressed tar archive of `files` (name, content) in memory.
std::string tarGz(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string bytes;
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_open(
      a, &bytes, nullptr,
      [](struct archive*, void* user, const void* data, std::size_t n) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(data), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& [name, content] : files) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0755);
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

TEST(ExtractBinaryFromTarGZ, TheContextEndsTheWalkPastAnEntry) {
  // 4 MiB that gzip cannot shrink, then the program.
  std::string padding(4 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : padding) c = static_cast<char>(random());
  const std::string archive = tarGz({{"padding", padding}, {std::string(kExecutableName), "program"}});
  ASSERT_GT(archive.size(), std::size_t{4} << 20);

  base::testing::TestDir dir;
  const std::string fifo = (dir.path() / "archive.tar.gz").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const base::Context ctx = base::Context::withCancel(base::Context::background());
  // Should the reader stop early, the writer's next write fails instead of
  // ending the test program.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // When the first half has gone into the pipe, the reader has taken all
    // of it but what the pipe holds: it is inside the padding. Then the
    // context ends, and the rest never comes.
    writeAll(fd, std::string_view(archive).substr(0, archive.size() / 2));
    ctx.cancel();
    ::close(fd);
  });
  auto got = extractBinaryFromTarGZ(ctx, fifo);
  writer.join();
  ::sigaction(SIGPIPE, &before, nullptr);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "read tar archive: context canceled");
  EXPECT_EQ(got.error().kind, base::ErrorKind::canceled);
}

}  // namespace
}  // namespace tarn::update
