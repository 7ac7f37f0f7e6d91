// Output that fails loudly: the real binary with its standard output on
// /dev/full, where every write fails, or closed before it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.hpp"
#include "run_tarn.hpp"
#include "sim_process.hpp"

namespace {

using tarn::testing::ChildOptions;
using tarn::testing::ChildResult;
using tarn::testing::runTarn;
using tarn::testing::SimProcess;

struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
};

// The commands that print something, each with the status a failure of its
// own gives: the check reports every failure as UNKNOWN.
std::vector<Case> printingCommands(const std::string& url) {
  return {
      {"summary", {"--once", "--url", url}, 1},
      {"JSON", {"--once", "--json", "--url", url}, 1},
      {"check", {"check", "--url", url}, 3},
      {"settings", {"config", "show"}, 1},
      {"settings path", {"config", "path"}, 1},
      {"version", {"version"}, 1},
      {"help", {"help"}, 1},
      {"help flag of a command", {"update", "-h"}, 1},
      {"completion", {"completion", "zsh"}, 1},
  };
}

TEST(Output, AFailedWriteIsAnError) {
  // A fleet whose summary and JSON outgrow the stream's buffer, so that the
  // first write fails while the text is still being written, not at exit.
  SimProcess sim({"--nodes", "300"});
  for (const Case& c : printingCommands(sim.url())) {
    SCOPED_TRACE(c.name);
    const ChildResult r = runTarn(c.args, {}, ChildOptions{.outputFile = "/dev/full"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "tarn: write error: No space left on device\n");
  }
}

TEST(Output, AClosedStandardOutputIsRefusedBeforeAnyWork) {
  SimProcess sim({"--nodes", "3"});
  for (const Case& c : printingCommands(sim.url())) {
    SCOPED_TRACE(c.name);
    const ChildResult r = runTarn(c.args, {}, ChildOptions{.closeOutput = true});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "tarn: standard output is closed\n");
  }
  // Nothing was asked of the server: the output had nowhere to go.
  EXPECT_EQ(sim.requests(), 0);
}

}  // namespace
