// The updater's HTTP side against the fake Gitea server, in process: error
// pages, redirects and where the token goes, time-outs, and the driver's
// decisions up to (never including) the install step.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_support.hpp"
#include "base/text.hpp"
#include "fake_gitea.hpp"
#include "raw_reply_server.hpp"
#include "update/auth.hpp"
#include "update/download.hpp"
#include "update/http_client.hpp"
#include "update/platform.hpp"
#include "update/release.hpp"
#include "update/update.hpp"

namespace {

namespace fs = std::filesystem;
using tarn::base::Context;
using tarn::testing::FakeGitea;
using tarn::testing::Host;
using tarn::testing::Reply;
using tarn::testing::Scheme;
using tarn::update::Credentials;
using tarn::update::HTTPClient;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr tarn::base::Duration kTenSeconds = 10 * tarn::base::kSecond;

// Captures what Run prints.
using Output = tarn::base::testing::CapturedFile;

// Points TMPDIR at a private, initially empty folder for the test's length.
class PrivateTmp {
 public:
  bool empty() const { return fs::is_empty(dir_.path()); }

 private:
  tarn::base::testing::TestDir dir_;
  // Declared after dir_, so TMPDIR is put back before the folder goes.
  tarn::base::testing::ScopedEnv tmpdir_{"TMPDIR", dir_.path().string()};
};

class UpdateClient : public ::testing::Test {
 protected:
  // The client takes proxies from the environment; loopback traffic must not
  // be sent to one that the machine happens to configure.
  UpdateClient() { ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1); }

  Credentials creds(const std::string& token) const { return Credentials{token, tarn::update::originOf(server_.apiURL())}; }

  std::string archiveName() const {
    return "tarn_9.9.9_" + std::string(tarn::update::kOS) + "_" + std::string(tarn::update::kArch) +
           (tarn::update::kOS == "windows" ? ".zip" : ".tar.gz");
  }

  FakeGitea server_;
};

TEST_F(UpdateClient, ErrorPageIsQuotedUpTo4096BytesTrimmed) {
  // 10 kB of HTML, with blanks where the cut falls.
  std::string page = "\n  <html>" + std::string(4096 - 10, 'x');
  page += "   " + std::string(10000, 'y');
  server_.route(Host::api, "/missing", Reply{404, page, "text/html", "", {}});
  const HTTPClient client(kTenSeconds, creds(""));
  const std::string url = server_.url(Host::api, "/missing");
  auto got = tarn::update::downloadBytes(Context::background(), client, url);
  ASSERT_FALSE(got.has_value());
  const std::string quoted = std::string("<html>") + std::string(4096 - 10, 'x');
  EXPECT_EQ(got.error().message, "GET " + url + ": HTTP 404: " + quoted);

  // The release lookup quotes the same way.
  server_.route(Host::api, server_.repoPath() + "/releases/latest", Reply{404, page, "text/html", "", {}});
  auto lookup = tarn::update::fetchRelease(Context::background(), client, server_.apiURL(), "");
  ASSERT_FALSE(lookup.has_value());
  EXPECT_EQ(lookup.error().message,
            "GET " + server_.apiURL() + "/releases/latest: HTTP 404: " + quoted);
}

TEST_F(UpdateClient, StatusOutsideTwoHundredsFails) {
  struct Case {
    int status;
    const char* body;
    const char* want;
  };
  const std::vector<Case> cases = {
      {500, "boom\n", "HTTP 500: boom"},
      {403, "", "HTTP 403: "},
      {304, "", "HTTP 304: "},
      {302, "no location", "HTTP 302: no location"},  // a redirect without a Location header
  };
  const HTTPClient client(kTenSeconds, creds(""));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server_.route(Host::api, "/page", Reply{c.status, c.body, "text/plain", "", {}});
    const std::string url = server_.url(Host::api, "/page");
    auto got = tarn::update::downloadBytes(Context::background(), client, url);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, "GET " + url + ": " + c.want);
  }
}

TEST_F(UpdateClient, RedirectsAreFollowedUpToTen) {
  // /hop/0 -> /hop/1 -> ... -> /hop/11 -> /end
  for (int i = 0; i <= 11; ++i) {
    server_.redirect(Host::api, "/hop/" + std::to_string(i), "/hop/" + std::to_string(i + 1));
  }
  server_.redirect(Host::api, "/hop/12", server_.url(Host::api, "/end"));
  server_.route(Host::api, "/end", Reply{200, "arrived", "text/plain", "", {}});
  const HTTPClient client(kTenSeconds, creds(""));
  // Ten redirects (a relative Location, then an absolute one) are fine...
  auto ten = tarn::update::downloadBytes(Context::background(), client, server_.url(Host::api, "/hop/3"));
  ASSERT_TRUE(ten.has_value()) << ten.error().message;
  EXPECT_EQ(*ten, "arrived");
  // ...eleven are not.
  auto eleven = tarn::update::downloadBytes(Context::background(), client, server_.url(Host::api, "/hop/2"));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().message, "GET " + server_.url(Host::api, "/hop/12") + ": stopped after 10 redirects");
}

TEST_F(UpdateClient, TokenStaysOnTheAPIOriginAcrossRedirects) {
  // API host -> other host -> API host -> final file on the other host.
  server_.redirect(Host::api, "/a", server_.url(Host::other, "/b"));
  server_.redirect(Host::other, "/b", server_.url(Host::api, "/c"));
  server_.redirect(Host::api, "/c", server_.url(Host::other, "/file"));
  server_.route(Host::other, "/file", Reply{200, "content", "text/plain", "", {}});
  const HTTPClient client(kTenSeconds, creds("tok"));
  auto got = tarn::update::downloadBytes(Context::background(), client, server_.url(Host::api, "/a"));
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(*got, "content");
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[0].header("Authorization"), "token tok");
  EXPECT_FALSE(seen[1].has("Authorization"));
  EXPECT_EQ(seen[2].header("Authorization"), "token tok");
  EXPECT_FALSE(seen[3].has("Authorization"));
}

TEST_F(UpdateClient, RedirectToAnotherSchemeIsRefused) {
  server_.redirect(Host::api, "/to-file", "file:///etc/passwd");
  const HTTPClient client(kTenSeconds, creds(""));
  auto got = tarn::update::downloadBytes(Context::background(), client, server_.url(Host::api, "/to-file"));
  ASSERT_FALSE(got.has_value());
  EXPECT_THAT(got.error().message, StartsWith("GET file:///etc/passwd: "));
}

TEST_F(UpdateClient, SameHostOtherPortIsAnotherOrigin) {
  // Both servers are 127.0.0.1: only the port tells them apart.
  server_.route(Host::other, "/x", Reply{200, "ok", "text/plain", "", {}});
  const HTTPClient client(kTenSeconds, creds("tok"));
  ASSERT_TRUE(tarn::update::downloadBytes(Context::background(), client, server_.url(Host::other, "/x")));
  ASSERT_EQ(server_.requests().size(), 1U);
  EXPECT_FALSE(server_.requests()[0].has("Authorization"));
}

TEST_F(UpdateClient, TokenWithALineBreakIsNotSent) {
  server_.route(Host::api, "/x", Reply{200, "ok", "text/plain", "", {}});
  const HTTPClient client(kTenSeconds, creds("abc\r\nX-Injected: 1"));
  auto got = tarn::update::downloadBytes(Context::background(), client, server_.url(Host::api, "/x"));
  ASSERT_FALSE(got.has_value());
  EXPECT_THAT(got.error().message, HasSubstr("invalid value for header \"Authorization\""));
  EXPECT_THAT(got.error().message, ::testing::Not(HasSubstr("abc")));
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateClient, SlowServerMeetsTheDeadline) {
  server_.route(Host::api, "/slow", Reply{200, "late", "text/plain", "", std::chrono::milliseconds(1500)});
  const std::string url = server_.url(Host::api, "/slow");
  {
    // The context's deadline comes first.
    const HTTPClient client(kTenSeconds, creds(""));
    const auto ctx = Context::withTimeout(Context::background(), std::chrono::milliseconds(200));
    auto got = tarn::update::downloadBytes(ctx, client, url);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, "GET " + url + ": context deadline exceeded");
    EXPECT_EQ(got.error().kind, tarn::base::ErrorKind::deadline_exceeded);
  }
  {
    // The client's own time-out comes first.
    const HTTPClient client(200 * tarn::base::kMillisecond, creds(""));
    auto got = tarn::update::downloadBytes(Context::background(), client, url);
    ASSERT_FALSE(got.has_value());
    EXPECT_THAT(got.error().message, StartsWith("GET " + url + ": "));
    EXPECT_EQ(got.error().kind, tarn::base::ErrorKind::deadline_exceeded);
  }
}

TEST_F(UpdateClient, ConnectionRefusedNamesTheURL) {
  // A port that was just free: nothing listens there.
  int port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    port = ntohs(addr.sin_port);
    ::close(fd);
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  const HTTPClient client(kTenSeconds, creds(""));
  auto got = tarn::update::downloadBytes(Context::background(), client, url);
  ASSERT_FALSE(got.has_value());
  EXPECT_THAT(got.error().message, StartsWith("GET " + url + ": "));
  EXPECT_THAT(got.error().message, HasSubstr("onnect")) << got.error().message;
}

TEST_F(UpdateClient, DownloadFileLeavesNothingOnAnErrorReply) {
  PrivateTmp tmp;
  server_.route(Host::api, "/gone", Reply{410, "gone", "text/plain", "", {}});
  server_.route(Host::api, "/file", Reply{200, std::string(100000, 'z'), "application/gzip", "", {}});
  const HTTPClient client(kTenSeconds, creds(""));
  auto bad = tarn::update::downloadFile(Context::background(), client, server_.url(Host::api, "/gone"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "GET " + server_.url(Host::api, "/gone") + ": HTTP 410: gone");
  EXPECT_TRUE(tmp.empty());
  std::string path;
  {
    auto good = tarn::update::downloadFile(Context::background(), client, server_.url(Host::api, "/file"));
    ASSERT_TRUE(good.has_value()) << good.error().message;
    path = good->path();
    EXPECT_THAT(fs::path(path).filename().string(), StartsWith("tarn-update-"));
    EXPECT_EQ(fs::file_size(path), 100000U);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(tmp.empty());
}

TEST_F(UpdateClient, BodiesPastTheCapFail) {
  PrivateTmp tmp;
  server_.route(Host::api, "/big", Reply{200, std::string(2048, 'b'), "application/gzip", "", {}});
  server_.route(Host::api, "/fits", Reply{200, std::string(1024, 'f'), "application/gzip", "", {}});
  const HTTPClient client(kTenSeconds, creds(""));
  const std::string big = server_.url(Host::api, "/big");
  auto bytes = tarn::update::downloadBytes(Context::background(), client, big, 1024);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().message, "GET " + big + ": reply larger than 1 KiB");
  auto file = tarn::update::downloadFile(Context::background(), client, big, 1024);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message, "GET " + big + ": reply larger than 1 KiB");
  EXPECT_TRUE(tmp.empty());
  auto fits = tarn::update::downloadBytes(Context::background(), client, server_.url(Host::api, "/fits"), 1024);
  ASSERT_TRUE(fits.has_value()) << fits.error().message;
  EXPECT_EQ(fits->size(), 1024U);

  // A release reply has a cap of its own, far below the downloads'.
  const tarn::testing::RawReplyServer huge(tarn::testing::RawReplyServer::reply(
      200, "Content-Type: application/json\r\nContent-Length: 100000000000000000\r\n", "{}"));
  const std::string api = huge.url() + "/api/v1/repos/o/r";
  auto release = tarn::update::fetchRelease(Context::background(), client, api, "");
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error().message, "GET " + api + "/releases/latest: reply larger than 16 MiB");
}

TEST_F(UpdateClient, HandlerExceptionsFailTheExchange) {
  server_.route(Host::api, "/x", Reply{200, "data", "text/plain", "", {}});
  const HTTPClient client(kTenSeconds, creds(""));
  const std::string url = server_.url(Host::api, "/x");
  struct Case {
    const char* name;
    std::function<void()> raise;
    const char* want;
  };
  const Case cases[] = {
      {"runtime error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"out of memory", [] { throw std::bad_alloc(); }, "out of memory for the reply"},
      {"not an exception", [] { throw 42; }, "reading the reply failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = client.get(Context::background(), url, {},
                          [&](const tarn::net::ReplyHead&, std::string_view) -> bool {
                            c.raise();
                            return true;
                          });
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, "GET " + url + ": " + c.want);
  }
}

TEST_F(UpdateClient, FetchReleaseAsksTheRightURL) {
  server_.latest(FakeGitea::releaseJSON("v1", {}));
  server_.tagged("a b/c", FakeGitea::releaseJSON("a b/c", {}));
  const HTTPClient client(kTenSeconds, creds(""));
  auto latest = tarn::update::fetchRelease(Context::background(), client, server_.apiURL() + "/", "");
  ASSERT_TRUE(latest.has_value()) << latest.error().message;
  EXPECT_EQ(latest->TagName, "v1");
  auto tagged = tarn::update::fetchRelease(Context::background(), client, server_.apiURL(), "a b/c");
  ASSERT_TRUE(tagged.has_value()) << tagged.error().message;
  EXPECT_EQ(tagged->TagName, "a b/c");
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0].target, server_.repoPath() + "/releases/latest");
  EXPECT_EQ(seen[1].target, server_.repoPath() + "/releases/tags/a%20b%2Fc");
}

// Run's decisions. None of these cases reaches the install step, which would
// replace this test program.
class UpdateRun : public UpdateClient {
 protected:
  struct Outcome {
    std::optional<std::string> error;
    std::string out;
  };

  Outcome run(std::string_view current, bool check, std::string_view tag = "") {
    Output out;
    auto s = tarn::update::Run(Context::background(), server_.apiURL(), current, tag, check,
                               kTenSeconds, out.get(), {}, exe_);
    return Outcome{s ? std::nullopt : std::optional<std::string>(s.error().message), out.text()};
  }

  // The program an install would replace: a file of the test's own, never
  // this test program (tests run side by side and would hold its lock).
  tarn::base::testing::TestDir bin_;
  std::string exe_ = bin_.file("tarn", "old program");

  std::string asset(const std::string& path) const { return server_.url(Host::api, path); }
};

TEST_F(UpdateRun, UpToDateEvenWithoutAssets) {
  for (const char* tag : {"v0.1.1", "V0.1.1", "  v0.1.1 "}) {
    SCOPED_TRACE(tag);
    server_.latest(FakeGitea::releaseJSON(tag, {}));
    const auto r = run("0.1.1", false);
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.out, "tarn is already up to date (" + std::string(tarn::base::trimSpace(tag)) + ")\n");
  }
}

// Without --tag an older release is reported and never fetched; with the
// tag it is what the user asked for.
TEST_F(UpdateRun, AnOlderLatestReleaseIsNotInstalled) {
  struct Case {
    const char* latest;
    const char* tag;
    std::string want;  // "" : the release is taken
  };
  const std::vector<Case> cases = {
      {"v0.0.1", "", "the latest release (v0.0.1) is older than tarn 0.1.1: not installed (--tag v0.0.1 installs it)\n"},
      {"v0.1.1-rc1", "", "the latest release (v0.1.1-rc1) is older than tarn 0.1.1: not installed (--tag v0.1.1-rc1 installs it)\n"},
      {"v0.0.1", "v0.0.1", ""},
      {"v0.1.2-rc1", "", ""},
      {"nightly", "", ""},  // not a release number: any other tag is an update, as before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.latest) + " with tag \"" + c.tag + "\"");
    const std::string release =
        FakeGitea::releaseJSON(c.latest, {{archiveName(), asset("/a")}, {"checksums.txt", asset("/c")}});
    server_.latest(release);
    server_.tagged(c.latest, release);
    const std::size_t before = server_.requests().size();
    for (const bool check : {true, false}) {
      SCOPED_TRACE(check ? "--check" : "install");
      const auto r = run("0.1.1", check, c.tag);
      if (!c.want.empty()) {
        EXPECT_FALSE(r.error) << *r.error;
        EXPECT_EQ(r.out, c.want);
      } else if (check) {
        EXPECT_FALSE(r.error) << *r.error;
        EXPECT_THAT(r.out, HasSubstr("update available: " + archiveName() + "\n"));
      } else {
        // It goes on to the download (the checksum list is not there).
        ASSERT_TRUE(r.error);
        EXPECT_THAT(*r.error, StartsWith("download checksums: "));
      }
    }
    // An older release is looked up and nothing more.
    if (!c.want.empty()) {
      EXPECT_EQ(server_.requests().size(), before + 2);
    }
  }
}

TEST_F(UpdateRun, BuildsWithoutAVersionAlwaysProceed) {
  server_.latest(FakeGitea::releaseJSON(
      "dev", {{archiveName(), asset("/a")}, {"checksums.txt", asset("/c")}}));
  for (const char* current : {"dev", "none", ""}) {
    SCOPED_TRACE(current);
    const auto r = run(current, true);
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.out, "latest:  dev\ncurrent: " + std::string(current) + "\nupdate available: " +
                         archiveName() + "\n");
  }
}

TEST_F(UpdateRun, FailuresBeforeAnyDownload) {
  struct Case {
    const char* name;
    std::string release;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"no tag name", R"({"name":"x","assets":[]})", "release response does not include a tag name"},
      {"not JSON", "<html>oops</html>", "invalid JSON: "},
      {"no archive for this platform", FakeGitea::releaseJSON("v2", {{"checksums.txt", asset("/c")}}),
       "release does not contain an asset for " + std::string(tarn::update::kOS) + "/" +
           std::string(tarn::update::kArch)},
      {"no checksum list", FakeGitea::releaseJSON("v2", {{archiveName(), asset("/a")}}),
       "release does not contain checksums.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.latest(c.release);
    const auto r = run("0.1.1", true);
    ASSERT_TRUE(r.error);
    EXPECT_THAT(*r.error, StartsWith(c.want));
    EXPECT_EQ(r.out, "");  // nothing is printed before the assets are known
  }
  EXPECT_EQ(server_.requests().size(), cases.size());
}

TEST_F(UpdateRun, DownloadFailuresAreWrapped) {
  PrivateTmp tmp;
  server_.latest(FakeGitea::releaseJSON(
      "v2", {{archiveName(), asset("/a")}, {"checksums.txt", asset("/c")}}));
  server_.route(Host::api, "/c", Reply{500, "db down", "text/plain", "", {}});
  auto r = run("0.1.1", false);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "download checksums: GET " + asset("/c") + ": HTTP 500: db down");
  EXPECT_EQ(r.out, "latest:  v2\ncurrent: 0.1.1\n");

  const std::string digest(64, 'a');
  server_.route(Host::api, "/c", Reply{200, digest + "  " + archiveName() + "\n", "text/plain", "", {}});
  r = run("0.1.1", false);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "download " + archiveName() + ": GET " + asset("/a") +
                          ": HTTP 404: {\"message\":\"The target couldn't be found.\"}");

  // A digest mismatch names the archive; the temporary file is gone afterwards.
  server_.route(Host::api, "/a", Reply{200, "not really an archive", "application/gzip", "", {}});
  r = run("0.1.1", false);
  ASSERT_TRUE(r.error);
  EXPECT_THAT(*r.error, ::testing::MatchesRegex("checksum mismatch for " + archiveName() +
                                                 ": got [0-9a-f]{64}, want " + digest));
  EXPECT_TRUE(tmp.empty());
}

}  // namespace

namespace {

// Once the release lookup goes over https, no later step may fall back to
// plain http: neither an asset URL in the release nor a redirect's target.
// Otherwise anyone on the path could swap the archive and the checksum list
// together, and the digest would still match.
TEST_F(UpdateClient, AnHTTPSUpdateNeverStepsDownToHTTP) {
  FakeGitea tls(Scheme::https, Scheme::http);  // its certificates live outside `tmp`
  const tarn::base::testing::TestDir bin;
  PrivateTmp tmp;
  const std::string name = archiveName();
  const std::string digestLine = std::string(64, 'a') + "  " + name + "\n";
  tls.route(Host::api, "/c", Reply{200, digestLine, "text/plain", "", {}});
  tls.route(Host::api, "/a", Reply{200, "archive", "application/gzip", "", {}});
  tls.redirect(Host::api, "/a-moved", tls.url(Host::other, "/a"));
  tls.route(Host::other, "/c", Reply{200, digestLine, "text/plain", "", {}});
  tls.route(Host::other, "/a", Reply{200, "archive", "application/gzip", "", {}});
  // The plain server's URL with a password in it.
  const std::string plainWithPassword =
      "http://ops:s3cret@127.0.0.1:" + std::to_string(tls.port(Host::other));
  const std::string plainMasked = "http://ops:xxxxx@127.0.0.1:" + std::to_string(tls.port(Host::other));
  const std::string why = "the update API URL is https, so every download and redirect must be https too";
  struct Case {
    const char* name;
    std::string checksums;
    std::string archive;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain http checksum list", plainWithPassword + "/c", tls.url(Host::api, "/a"),
       "download checksums: GET " + plainMasked + "/c: refused: " + why},
      {"plain http archive", tls.url(Host::api, "/c"), tls.url(Host::other, "/a"),
       "download " + name + ": GET " + tls.url(Host::other, "/a") + ": refused: " + why},
      {"redirect to plain http", tls.url(Host::api, "/c"), tls.url(Host::api, "/a-moved"),
       "download " + name + ": GET " + tls.url(Host::api, "/a-moved") + ": refused the redirect to " +
           tls.url(Host::other, "/a") + ": " + why},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tls.latest(FakeGitea::releaseJSON("v2", {{name, c.archive}, {"checksums.txt", c.checksums}}));
    Output out;
    auto s = tarn::update::Run(Context::background(), tls.apiURL(), "0.1.1", "", false, kTenSeconds,
                               out.get(), tls.caFile().string(), bin.file("tarn", "old program"));
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().message, c.want);
    EXPECT_EQ(out.text(), "latest:  v2\ncurrent: 0.1.1\n");
    EXPECT_TRUE(tmp.empty());
  }
  // The plain http server was never asked for anything.
  for (const auto& seen : tls.requests()) EXPECT_EQ(seen.host, Host::api) << seen.path;
}

}  // namespace
