// `tarn update` end to end: a real release archive made by scripts/release.sh
// (with a small script packaged as the new tarn), served by a fake Gitea
// server, installed by a copy of the real binary over itself.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "fake_gitea.hpp"
#include "tarn/build_info.hpp"
#include "testing/test_support.hpp"
#include "update/checksum.hpp"
#include "update/platform.hpp"

namespace {

namespace fs = std::filesystem;
using tarn::base::testing::fileNames;
using tarn::base::testing::readFile;
using tarn::base::testing::writeFile;
using tarn::testing::ChildResult;
using tarn::testing::FakeGitea;
using tarn::testing::Host;
using tarn::testing::Reply;
using tarn::testing::runChild;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNewVersion = "9.9.9";
const std::string kNewOutput = "tarn 9.9.9 (release test build)\n";

// A gzip-compressed tar archive of `files` (name, content), each 0755, as a
// broken release might ship it.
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

// Tells when entries appear in a folder.
class FolderWatch {
 public:
  // Watches `dir` for the events of `mask` (IN_CREATE: a new entry;
  // IN_CLOSE_WRITE: a file written and closed).
  FolderWatch(const fs::path& dir, std::uint32_t mask) : fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), mask) < 0) {
      throw std::runtime_error("cannot watch " + dir.string());
    }
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() { ::close(fd_); }

  // Waits, at most `limit`, for an event on an entry whose name starts with
  // `prefix`; returns the name, or "" when none came.
  std::string waitFor(const std::string& prefix,
                      std::chrono::seconds limit = std::chrono::seconds(30)) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
        const std::string name = event->len > 0 ? std::string(event->name) : std::string();
        if (name.starts_with(prefix)) return name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

// A child started in the background, so that the test can signal it; its
// output goes to files.
class BackgroundChild {
 public:
  BackgroundChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const fs::path& outDir) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string out = (outDir / "child.out").string();
    const std::string err = (outDir / "child.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("spawn " + argv[0] + ": " + std::strerror(rc));
  }
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;
  ~BackgroundChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

  pid_t pid() const { return pid_; }

  // Waits for the end (killing the child after 60 seconds); the exit status,
  // or 128 + the signal that ended it.
  int wait() {
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
    std::thread watchdog([&, pid = pid_] {
      std::unique_lock lock(mu);
      if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended; })) ::kill(pid, SIGKILL);
    });
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    {
      const std::lock_guard lock(mu);
      ended = true;
    }
    cv.notify_all();
    watchdog.join();
    pid_ = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
};

class UpdateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarn-update-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    for (const char* d : {"bin", "tmp", "home", "dist", "release-tmp"}) fs::create_directory(root_ / d);
    exe_ = root_ / "bin" / "tarn";
    fs::copy_file(TARN_BINARY, exe_);
    fs::permissions(exe_, fs::perms(0755));
    originalDigest_ = digest(exe_);

    // The "new release" is a script that says which version it is.
    const fs::path script = root_ / "new-tarn.sh";
    writeFile(script, "#!/bin/sh\nprintf '%s' '" + kNewOutput + "'\n");
    fs::permissions(script, fs::perms(0755));
    const ChildResult made = runChild(
        {"/bin/bash", std::string(TARN_SOURCE_DIR) + "/scripts/release.sh", "--binary", script.string(),
         "--version", kNewVersion, "--out", (root_ / "dist").string(), "--os",
         std::string(tarn::update::kOS), "--arch", std::string(tarn::update::kArch)},
        {"PATH=/usr/local/bin:/usr/bin:/bin", "SOURCE_DATE_EPOCH=1700000000",
         "TMPDIR=" + (root_ / "release-tmp").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    archiveName_ = "tarn_" + kNewVersion + "_" + std::string(tarn::update::kOS) + "_" +
                   std::string(tarn::update::kArch) + ".tar.gz";
    archive_ = readFile(root_ / "dist" / archiveName_);
    checksums_ = readFile(root_ / "dist" / "checksums.txt");
    ASSERT_FALSE(archive_.empty());
    ASSERT_THAT(checksums_, HasSubstr("  " + archiveName_ + "\n"));
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static std::string digest(const fs::path& p) {
    auto d = tarn::update::sha256File(p.string());
    return d ? *d : "unreadable: " + d.error().message;
  }

  // Publishes release v9.9.9 with the archive and the checksum list on the
  // API host.
  void publish(const std::string& checksums, const std::string& archive,
               const std::string& tag = "v" + kNewVersion) {
    server_.route(Host::api, "/attachments/checksums.txt", Reply{200, checksums, "text/plain", "", {}});
    server_.route(Host::api, "/attachments/" + archiveName_, Reply{200, archive, "application/gzip", "", {}});
    server_.latest(FakeGitea::releaseJSON(
        tag, {{"checksums.txt", server_.url(Host::api, "/attachments/checksums.txt")},
                            {archiveName_, server_.url(Host::api, "/attachments/" + archiveName_)}}));
  }

  std::vector<std::string> baseEnv() const {
    return {"HOME=" + (root_ / "home").string(), "TMPDIR=" + (root_ / "tmp").string(),
            "PATH=/usr/bin:/bin", "CI=true"};
  }

  ChildResult tarn(std::vector<std::string> args, std::vector<std::string> extraEnv = {},
                   const fs::path& program = {}) const {
    args.insert(args.begin(), {(program.empty() ? exe_ : program).string(), "update"});
    auto env = baseEnv();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return runChild(args, env);
  }

  // `tarn update` with `args`, in the background.
  std::unique_ptr<BackgroundChild> startTarn(std::vector<std::string> args,
                                             std::vector<std::string> extraEnv = {}) const {
    args.insert(args.begin(), {exe_.string(), "update"});
    auto env = baseEnv();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return std::make_unique<BackgroundChild>(args, env, root_);
  }

  std::vector<std::string> withAPI(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--api-url", server_.apiURL()});
    return args;
  }

  // The failure left the old program in place and nothing behind.
  void expectUntouched() const {
    EXPECT_EQ(digest(exe_), originalDigest_) << "the executable was changed";
    EXPECT_FALSE(fs::exists(exe_.string() + ".new"));
    EXPECT_THAT(fileNames(root_ / "tmp"), ::testing::IsEmpty());
    EXPECT_THAT(fileNames(root_ / "bin"), ::testing::ElementsAre("tarn"));
  }

  std::string header() const {
    return "latest:  v" + kNewVersion + "\ncurrent: " + std::string(tarn::cli::kVersion) + "\n";
  }

  std::string assetPath() const { return "/attachments/" + archiveName_; }

  FakeGitea server_;
  fs::path root_;
  fs::path exe_;
  std::string originalDigest_;
  std::string archiveName_;
  std::string archive_;
  std::string checksums_;
};

TEST_F(UpdateCommand, CheckReportsTheUpdateAndDownloadsNothing) {
  publish(checksums_, archive_);
  const auto r = tarn(withAPI({"--check"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header() + "update available: " + archiveName_ + "\n");
  EXPECT_EQ(r.err, "");
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].path, server_.repoPath() + "/releases/latest");
  EXPECT_EQ(seen[0].header("Accept"), "application/json");
  expectUntouched();
}

TEST_F(UpdateCommand, InstallsTheReleaseOverTheRunningCopy) {
  publish(checksums_, archive_);
  const auto r = tarn(withAPI({}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header() + "installed update to " + exe_.string() + "\nupdated tarn to v" +
                       kNewVersion + "\n");
  EXPECT_EQ(r.err, "");
  // The copy is now the new release, with its execute bits.
  const auto after = runChild({exe_.string()}, baseEnv());
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.out, kNewOutput);
  EXPECT_EQ(fs::status(exe_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(exe_.string() + ".new"));
  EXPECT_THAT(fileNames(root_ / "tmp"), ::testing::IsEmpty());
  // Downloads carry no Accept header of their own.
  for (const auto& path : {std::string("/attachments/checksums.txt"), assetPath()}) {
    const auto seen = server_.requestsFor(path);
    ASSERT_EQ(seen.size(), 1U) << path;
    EXPECT_FALSE(seen[0].has("Accept")) << path;
  }
}

// A private program stays private, and (when root updates it) its owner's.
TEST_F(UpdateCommand, KeepsTheProgramsModeAndOwner) {
  publish(checksums_, archive_);
  const bool root = ::geteuid() == 0;
  constexpr uid_t kUser = 65534;
  if (root) {
    ASSERT_EQ(::chown(exe_.c_str(), kUser, kUser), 0);
  }
  fs::permissions(exe_, fs::perms(0700));
  const auto r = tarn(withAPI({}));
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(exe_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777U, 0700U);
  EXPECT_EQ(st.st_uid, root ? kUser : ::geteuid());
  EXPECT_EQ(runChild({exe_.string()}, baseEnv()).out, kNewOutput);
}

TEST_F(UpdateCommand, ThroughASymbolicLinkTheTargetIsReplaced) {
  publish(checksums_, archive_);
  const fs::path link = root_ / "home" / "tarn-link";
  fs::create_symlink(exe_, link);
  const auto r = tarn(withAPI({}), {}, link);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("installed update to " + exe_.string() + "\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(runChild({link.string()}, baseEnv()).out, kNewOutput);
  EXPECT_FALSE(fs::exists(exe_.string() + ".new"));
  EXPECT_FALSE(fs::exists(link.string() + ".new"));
}

TEST_F(UpdateCommand, AlreadyUpToDateLooksAtNoAsset) {
  // A release without any asset: nothing beyond the lookup is needed.
  server_.latest(FakeGitea::releaseJSON(" V" + std::string(tarn::cli::kVersion) + " ", {}));
  const auto r = tarn(withAPI({}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "tarn is already up to date (V" + std::string(tarn::cli::kVersion) + ")\n");
  EXPECT_EQ(server_.requests().size(), 1U);
  expectUntouched();
}

TEST_F(UpdateCommand, FailuresLeaveTheProgramAndNoFiles) {
  const std::string wrongDigest(64, 'a');
  struct Case {
    const char* name;
    std::string checksums;
    std::string archive;
    int archiveStatus;
    std::string wantErr;  // a regular expression for the whole of standard error
  };
  const std::string actual = tarn::update::sha256File((root_ / "dist" / archiveName_).string()).value();
  // Archives that pass the digest check and still hold no program to install.
  const auto listed = [&](const std::string& archive) {
    const fs::path p = root_ / "listed.tar.gz";
    writeFile(p, archive);
    return tarn::update::sha256File(p.string()).value() + "  " + archiveName_ + "\n";
  };
  const std::string broken = tarGz({{"README.md", "no program here\n"}});
  const std::string empty = tarGz({{"tarn", ""}});
  const std::string other = tarGz({{"tarn", "#!/bin/sh\necho 'usage: other [flags]'\n"}});
  const std::vector<Case> cases = {
      {"wrong digest", wrongDigest + "  " + archiveName_ + "\n", archive_, 200,
       "tarn: checksum mismatch for " + std::regex_replace(archiveName_, std::regex("\\."), "\\.") +
           ": got " + actual + ", want " + wrongDigest + "\n"},
      {"digest that is no SHA-256", "0123  " + archiveName_ + "\n", archive_, 200,
       "tarn: checksums\\.txt: digest for " +
           std::regex_replace(archiveName_, std::regex("\\."), "\\.") +
           " is not 64 hexadecimal digits: \"0123\"\n"},
      {"no checksum line", "0123  tarn_" + kNewVersion + "_other_os.tar.gz\n", archive_, 200,
       "tarn: checksums\\.txt does not contain " + std::regex_replace(archiveName_, std::regex("\\."), "\\.") +
           "\n"},
      {"archive without the executable", listed(broken), broken, 200,
       "tarn: archive does not contain tarn\n"},
      {"empty executable", listed(empty), empty, 200, "tarn: tarn in the archive is empty\n"},
      {"another program", listed(other), other, 200,
       "tarn: the new tarn was not installed: running it with \"version\" printed "
       "\"usage: other \\[flags\\]\" first, not \"tarn \\.\\.\\.\"\n"},
      {"archive answers 404", checksums_, "Not Found\n", 404,
       "tarn: download " + std::regex_replace(archiveName_, std::regex("\\."), "\\.") + ": GET " +
           std::regex_replace(server_.url(Host::api, assetPath()), std::regex("\\."), "\\.") +
           ": HTTP 404: Not Found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.checksums, c.archive);
    server_.route(Host::api, assetPath(), Reply{c.archiveStatus, c.archive, "application/gzip", "", {}});
    const auto r = tarn(withAPI({}));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.wantErr))) << r.err << "does not match " << c.wantErr;
    // The lines of the lookup were printed before the failure.
    EXPECT_EQ(r.out, header());
    expectUntouched();
  }
}

// What an older tarn or another run left at the name every update once
// wrote to is neither in the way nor touched.
TEST_F(UpdateCommand, AFolderLeftAtTheOldNewNameIsNotInTheWay) {
  publish(checksums_, archive_);
  const fs::path left = exe_.string() + ".new";
  fs::create_directory(left);
  writeFile(left / "keep", "x");
  const auto r = tarn(withAPI({}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(runChild({exe_.string()}, baseEnv()).out, kNewOutput);
  EXPECT_EQ(readFile(left / "keep"), "x");
  EXPECT_THAT(fileNames(root_ / "bin"), ::testing::UnorderedElementsAre("tarn", "tarn.new"));
  EXPECT_THAT(fileNames(root_ / "tmp"), ::testing::IsEmpty());
}

// While one update runs, a second fails at once and changes nothing; the
// first goes on to install.
TEST_F(UpdateCommand, ASecondUpdateWhileOneRunsFailsAtOnce) {
  publish(checksums_, archive_);
  // The first run's archive download waits until the second has ended.
  server_.route(Host::api, assetPath(), Reply{200, archive_, "application/gzip", "", {}, 0});
  ChildResult first;
  std::thread running([&] { first = tarn(withAPI({})); });
  const bool downloading = server_.waitForRequest(assetPath());
  const ChildResult second = downloading ? tarn(withAPI({})) : ChildResult{};
  server_.release();
  running.join();
  ASSERT_TRUE(downloading) << first.err;
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "tarn: another tarn update is running\n");
  EXPECT_EQ(second.out, "");
  // The second run asked the server nothing.
  EXPECT_EQ(server_.requestsFor(server_.repoPath() + "/releases/latest").size(), 1U);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("updated tarn to v" + kNewVersion + "\n"));
  EXPECT_EQ(runChild({exe_.string()}, baseEnv()).out, kNewOutput);
  EXPECT_THAT(fileNames(root_ / "bin"), ::testing::ElementsAre("tarn"));
}

// A signal during the download once left the temporary archive behind (up
// to 256 MiB in /tmp). Each of them removes it and still ends the program.
TEST_F(UpdateCommand, ASignalDuringTheDownloadLeavesNoFile) {
  publish(checksums_, archive_);
  // The archive stops halfway until the end of the test: the signal comes
  // while the download is open.
  server_.route(Host::api, assetPath(),
                Reply{200, archive_, "application/gzip", "", {}, archive_.size() / 2});
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const FolderWatch tmp(root_ / "tmp", IN_CREATE);
    auto child = startTarn(withAPI({}));
    const std::string download = tmp.waitFor("tarn-update-");
    EXPECT_NE(download, "") << "no download began";
    ASSERT_EQ(::kill(child->pid(), sig), 0);
    EXPECT_EQ(child->wait(), 128 + sig);
    expectUntouched();
  }
}

// The same while the new program answers "version" beside the old one: the
// file written there goes too.
TEST_F(UpdateCommand, ASignalDuringTheVersionCheckLeavesNoFile) {
  // The new program says where its process ID is and then waits.
  const std::string waiting = tarGz({{"tarn", "#!/bin/sh\necho $$ > \"$PROBE_PID\"\nexec sleep 1000\n"}});
  const fs::path pidFile = root_ / "home" / "probe.pid";
  writeFile(root_ / "waiting.tar.gz", waiting);
  publish(tarn::update::sha256File((root_ / "waiting.tar.gz").string()).value() + "  " + archiveName_ + "\n",
          waiting);
  const FolderWatch home(root_ / "home", IN_CLOSE_WRITE);
  auto child = startTarn(withAPI({}), {"PROBE_PID=" + pidFile.string()});
  const bool answering = home.waitFor("probe.pid") == "probe.pid";
  EXPECT_TRUE(answering) << "the new program did not start";
  ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
  EXPECT_EQ(child->wait(), 128 + SIGTERM);
  if (answering) ::kill(std::stoi(readFile(pidFile)), SIGKILL);
  expectUntouched();
}

TEST_F(UpdateCommand, ReleaseLookupErrorPage) {
  // No release published: the API answers 404 with its JSON message.
  const auto r = tarn(withAPI({"--check"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarn: GET " + server_.apiURL() +
                       "/releases/latest: HTTP 404: {\"message\":\"The target couldn't be found.\"}\n");
  EXPECT_EQ(r.out, "");
  expectUntouched();
}

TEST_F(UpdateCommand, ErrorsNeverShowThePasswordOfAURL) {
  // "http://127.0.0.1:..." with user information put in front of the host.
  const auto withUser = [](const std::string& url, const char* userInfo) {
    return "http://" + std::string(userInfo) + "@" + url.substr(std::string("http://").size());
  };
  const std::string notFound = ": HTTP 404: {\"message\":\"The target couldn't be found.\"}\n";

  // The lookup: no release is published yet.
  const auto lookup = tarn({"--check", "--api-url", withUser(server_.apiURL(), "ops:s3cret")});
  EXPECT_EQ(lookup.status, 1);
  EXPECT_EQ(lookup.err, "tarn: GET " + withUser(server_.apiURL(), "ops:xxxxx") +
                            "/releases/latest" + notFound);

  // A download whose URL carries a password, answered with an error page.
  const std::string missing = server_.url(Host::other, "/files/checksums.txt");
  server_.route(Host::api, assetPath(), Reply{200, archive_, "application/gzip", "", {}});
  server_.latest(FakeGitea::releaseJSON(
      "v" + kNewVersion, {{"checksums.txt", withUser(missing, "ops:s3cret")},
                          {archiveName_, server_.url(Host::api, assetPath())}}));
  const auto download = tarn(withAPI({}));
  EXPECT_EQ(download.status, 1);
  EXPECT_EQ(download.err,
            "tarn: download checksums: GET " + withUser(missing, "ops:xxxxx") + notFound);
  EXPECT_THAT(lookup.err + download.err, Not(HasSubstr("s3cret")));
  expectUntouched();
}

TEST_F(UpdateCommand, TokenGoesToTheAPIHostOnly) {
  // The checksum list lives on another host; the archive is reached through
  // a redirect from the API host to that other host.
  server_.route(Host::other, "/files/checksums.txt", Reply{200, checksums_, "text/plain", "", {}});
  server_.route(Host::other, "/files/" + archiveName_, Reply{200, archive_, "application/gzip", "", {}});
  server_.redirect(Host::api, assetPath(), server_.url(Host::other, "/files/" + archiveName_));
  server_.latest(FakeGitea::releaseJSON(
      "v" + kNewVersion, {{archiveName_, server_.url(Host::api, assetPath())},
                          {"checksums.txt", server_.url(Host::other, "/files/checksums.txt")}}));
  const std::string token = "s3cr3t-token-value";
  const auto r = tarn(withAPI({}), {"TARN_UPDATE_TOKEN=" + token, "GITEA_TOKEN=other"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out + r.err, Not(HasSubstr(token)));

  int apiRequests = 0;
  int otherRequests = 0;
  for (const auto& seen : server_.requests()) {
    if (seen.host == Host::api) {
      ++apiRequests;
      EXPECT_EQ(seen.header("Authorization"), "token " + token) << seen.path;
    } else {
      ++otherRequests;
      EXPECT_FALSE(seen.has("Authorization")) << seen.path;
    }
  }
  EXPECT_EQ(apiRequests, 2);    // the lookup and the redirecting archive URL
  EXPECT_EQ(otherRequests, 2);  // the checksum list and the archive itself
  EXPECT_EQ(runChild({exe_.string()}, baseEnv()).out, kNewOutput);
}

// The Komari site's key and an access proxy's headers, from the settings
// file and the environment alike, belong to the site: none of them reaches
// the update server.
TEST_F(UpdateCommand, TheSiteCredentialsNeverReachTheUpdateServer) {
  publish(checksums_, archive_);
  fs::create_directories(root_ / "home" / ".config" / "tarn");
  std::ofstream(root_ / "home" / ".config" / "tarn" / "config.json")
      << R"({"api_key":"site-key","headers":{"X-Proxy-Token":"file-secret"}})";
  const auto r = tarn(withAPI({}), {"TARN_HEADER=X-Env-Token: env-secret", "TARN_API_KEY=env-key"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 3U);  // the lookup, the checksum list and the archive
  for (const auto& request : seen) {
    for (const char* name : {"X-Proxy-Token", "X-Env-Token", "Authorization"}) {
      EXPECT_FALSE(request.has(name)) << request.path << ": " << name;
    }
  }
}

// Only ca_file is read from the settings file, so a file that fails to load
// (and might be what the update is meant to mend) does not stop it.
TEST_F(UpdateCommand, ABrokenSettingsFileIsPassedOver) {
  publish(checksums_, archive_);
  fs::create_directories(root_ / "home" / ".config" / "tarn");
  std::ofstream(root_ / "home" / ".config" / "tarn" / "config.json") << R"({"interval": )";
  const auto r = tarn(withAPI({"--check"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header() + "update available: " + archiveName_ + "\n");
}

TEST_F(UpdateCommand, GiteaTokenWhenTheUpdateTokenIsEmpty) {
  publish(checksums_, archive_);
  const auto r = tarn(withAPI({"--check"}), {"TARN_UPDATE_TOKEN=", "GITEA_TOKEN=gt"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(server_.requests().size(), 1U);
  EXPECT_EQ(server_.requests()[0].header("Authorization"), "token gt");
}

TEST_F(UpdateCommand, TagWithASlashIsOnePathSegment) {
  server_.tagged("team/v" + kNewVersion,
                 FakeGitea::releaseJSON("team/v" + kNewVersion,
                                        {{archiveName_, server_.url(Host::api, assetPath())},
                                         {"checksums.txt", server_.url(Host::api, "/c")}}));
  const auto r = tarn(withAPI({"--check", "--tag", "team/v" + kNewVersion}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "latest:  team/v" + kNewVersion + "\ncurrent: " + std::string(tarn::cli::kVersion) +
                       "\nupdate available: " + archiveName_ + "\n");
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].target, server_.repoPath() + "/releases/tags/team%2Fv" + kNewVersion);
}

TEST_F(UpdateCommand, TrailingSlashOnTheAPIURL) {
  publish(checksums_, archive_);
  const auto r = tarn({"--check", "--api-url", server_.apiURL() + "//"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(server_.requests().size(), 1U);
  EXPECT_EQ(server_.requests()[0].target, server_.repoPath() + "/releases/latest");
}

TEST_F(UpdateCommand, LeftoverArgumentIsRefused) {
  publish(checksums_, archive_);
  const auto r = tarn(withAPI({"--check", "foo"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarn: unexpected update argument \"foo\"\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateCommand, FlagErrorsExitWithStatusTwo) {
  const auto r = tarn({"--no-such-flag"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.out + r.err, HasSubstr("tarn update - update tarn from Gitea Releases\n"));
  const auto help = tarn({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Default API URL:\n  " + std::string(tarn::cli::kDefaultUpdateAPIURL) + "\n"));
}

TEST_F(UpdateCommand, ZeroTimeoutMeansSixtySeconds) {
  publish(checksums_, archive_);
  // The lookup answers after two seconds: too late for a half-second time-out,
  // in time for the default a zero time-out stands for.
  const std::string latest = server_.repoPath() + "/releases/latest";
  server_.route(Host::api, latest,
                Reply{200,
                      FakeGitea::releaseJSON("v" + kNewVersion,
                                             {{archiveName_, server_.url(Host::api, assetPath())},
                                              {"checksums.txt", server_.url(Host::api, "/c")}}),
                      "application/json", "", std::chrono::milliseconds(2000)});
  const auto quick = tarn(withAPI({"--check", "--timeout", "500ms"}));
  EXPECT_EQ(quick.status, 1);
  EXPECT_THAT(quick.err, ::testing::StartsWith("tarn: GET " + server_.apiURL() + "/releases/latest: "));
  const auto zero = tarn(withAPI({"--check", "--timeout", "0s"}));
  EXPECT_EQ(zero.status, 0) << zero.err;
  EXPECT_THAT(zero.out, HasSubstr("update available: " + archiveName_ + "\n"));
}

TEST_F(UpdateCommand, TheLongestTimeoutIsNoTimeout) {
  publish(checksums_, archive_);
  // The largest duration there is: added to the clock, it must not wrap round
  // into a deadline already past.
  const auto r = tarn(withAPI({"--timeout", "2562047h47m16.854775807s"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("updated tarn to v" + kNewVersion + "\n"));
}

TEST_F(UpdateCommand, TheTagIsPrintedWithoutItsControlCharacters) {
  // An OSC 52 clipboard write and a clear-screen, as JSON escapes in the tag.
  const std::string tag = "v" + kNewVersion + "\\u001b]52;c;aGk=\\u0007\\u001b[2J";
  const std::string shown = "v" + kNewVersion + "?]52;c;aGk=??[2J";
  publish(checksums_, archive_, tag);
  const auto check = tarn(withAPI({"--check"}));
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_THAT(check.out, ::testing::StartsWith("latest:  " + shown + "\n"));
  const auto r = tarn(withAPI({}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::StartsWith("latest:  " + shown + "\n"));
  EXPECT_THAT(r.out, HasSubstr("updated tarn to " + shown + "\n"));
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

}  // namespace
