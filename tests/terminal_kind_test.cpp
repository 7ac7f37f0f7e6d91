// The dashboard on a terminal that cannot show it: a real pane in tmux,
// told by TERM that it understands no escapes.
#include <gtest/gtest.h>

#include <string>

#include "run_tarn.hpp"
#include "screen_fixture.hpp"
#include "sim_process.hpp"
#include "tmux_session.hpp"

namespace {

using tarn::testing::TmuxSession;

const std::string kDumbTerminal =
    "tarn: the dashboard needs a terminal that understands ANSI escapes, and TERM is \"dumb\"\n"
    "tarn: hint: tarn --once prints a plain-text summary instead\n";

class DumbTerminal : public tarn::testing::ScreenTest {};

// The dashboard once drew itself there all the same, escapes and all.
TEST_F(DumbTerminal, TheDashboardSaysWhatItNeedsAndPointsToTheSummary) {
  tarn::testing::SimProcess sim({"--nodes", "2"});
  TmuxSession tmux(command(sim.url(), "2>" + tarn::testing::shellQuote((dir_ / "err").string()),
                           "TERM=dumb"),
                   100, 30);
  ASSERT_TRUE(tmux.started());
  EXPECT_EQ(exitStatus(), 1);
  EXPECT_EQ(tarn::base::testing::readFile(dir_ / "err"), kDumbTerminal);
  EXPECT_EQ(sim.requests(), 0);
}

TEST_F(DumbTerminal, TheSummaryStillWorksThere) {
  tarn::testing::SimProcess sim({"--nodes", "2"});
  const auto r = tarn::testing::runTarn({"--once", "--url", sim.url()}, {"TERM=dumb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nOnline: "), std::string::npos) << r.out;
}

}  // namespace
