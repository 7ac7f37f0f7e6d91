/*
 * Checks in child processes that a signal ending the process also removes the registered file, and
 * that ignored and held signals keep their meaning. A table pairs what each child does with how it
 * should end. The parent reads the wait status, then looks on disk for the file and the marker.
 */
#include "update/signal_cleanup.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::update {
namespace {

using base::testing::TestDir;

// Runs `body` in a child process (the handlers are process-wide) and returns
// its wait status.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A body that returns gives status 0, which fails every case, since they want either a signal
    // or status 7.
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(RemoveOnSignal, TheEndingSignalsRemoveTheFileAndStillEndTheProcess) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& marker)> body;
    int wantSignal;    // 0: the child ends with status 7
    bool fileRemoved;
    bool markerWritten = false;  // the child got past the point of the signal
  };
  const std::vector<Case> cases = {
      {"SIGINT", [](const std::string& f, const std::string&) { RemoveOnSignal r(f); ::raise(SIGINT); },
       SIGINT, true},
      {"SIGTERM", [](const std::string& f, const std::string&) { RemoveOnSignal r(f); ::raise(SIGTERM); },
       SIGTERM, true},
      {"SIGHUP", [](const std::string& f, const std::string&) { RemoveOnSignal r(f); ::raise(SIGHUP); },
       SIGHUP, true},
      {"ignored SIGHUP stays ignored",
       [](const std::string& f, const std::string&) {
         ::signal(SIGHUP, SIG_IGN);
         // The first registration in a process installs the handlers and skips a signal that is
         // ignored, so SIG_IGN has to be set before it.
         RemoveOnSignal r(f);
         ::raise(SIGHUP);
         ::_exit(7);
       },
       0, false},
      {"a file let go stays",
       [](const std::string& f, const std::string&) {
         { RemoveOnSignal r(f); }
         ::raise(SIGTERM);
       },
       SIGTERM, false},
      {"a held signal waits for the hold to end",
       [](const std::string& f, const std::string& marker) {
         // Declared outside the hold, so the file is still registered when the pending SIGTERM is
         // delivered at the end of the inner block.
         RemoveOnSignal r;
         {
           const HeldSignals hold;
           ::raise(SIGTERM);
           // Registering takes a nested hold: the depth goes from 1 to 2 and back to 1, so the
           // signal stays blocked and the marker gets written.
           r = RemoveOnSignal(f);
           base::testing::writeFile(marker, "reached");
         }
       },
       SIGTERM, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    const std::string file = dir.file("tarn-update-x", "download");
    const std::string marker = (dir.path() / "marker").string();
    const int status = inChild([&] { c.body(file, marker); });
    if (c.wantSignal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.wantSignal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 7);
    }
    EXPECT_EQ(std::filesystem::exists(file), !c.fileRemoved);
    EXPECT_EQ(std::filesystem::exists(marker), c.markerWritten);
  }
}

}  // namespace
}  // namespace tarn::update
