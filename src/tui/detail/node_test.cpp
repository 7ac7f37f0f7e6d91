/*
 * Checks the lines of the Node tab built by nodeInfoSections, above all when the Billing card
 * appears and how a price is written. Each test adjusts the node or status of a Subject, takes a
 * DetailInput from it, and compares section titles or whole lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/detail/node.hpp"
#include "tui/detail/detail_testing.hpp"

namespace tarn::tui::detail {

using namespace tui::draw;
using namespace tui::state;

namespace {

using testing::find;
using testing::Subject;
using testing::titles;
using Lines = std::vector<std::string>;

// Billing dates and other time texts are formatted in UTC, so the expected strings hold on any
// machine.
class NodeTab : public ::testing::Test {
 protected:
  void SetUp() override { testing::useUTC(); }
  Subject subject;
};

// Each row after the first sets exactly one billing fact, which shows that one alone is enough. A
// negative price and a remark made only of blanks both count.
TEST_F(NodeTab, BillingSectionAppearsWithAnyBillingFact) {
  struct Row {
    const char* name;
    double price;
    bool expiry;
    const char* publicRemark;
    const char* remark;
    bool billing;
  };
  const Row rows[] = {
      {"nothing", 0, false, "", "", false},
      {"free", -1, false, "", "", true},
      {"priced", 5, false, "", "", true},
      {"expiry only", 0, true, "", "", true},
      {"public remark", 0, false, "note", "", true},
      {"remark of blanks", 0, false, "", "  ", true},
  };
  for (const Row& r : rows) {
    subject.node.Price = r.price;
    // A row without expiry stores an empty NullTime, which also clears the date left by the row
    // before.
    subject.node.ExpiredAt = r.expiry ? testing::utc(2027, 1, 2, 3, 4, 5) : komari::NullTime{};
    subject.node.PublicRemark = r.publicRemark;
    subject.node.Remark = r.remark;
    Lines want{"System", "Hardware", "Live Load"};
    if (r.billing) want.push_back("Billing");
    EXPECT_EQ(titles(nodeInfoSections(subject.input())), want) << r.name;
  }
}

TEST_F(NodeTab, PriceText) {
  struct Row {
    const char* name;
    double price;
    const char* currency;
    std::int64_t cycle;
    const char* want;
  };
  // The price has two decimals whatever the input, and the currency goes straight in front of it.
  // For the free and unpriced rows the currency and cycle are set but must not appear.
  const Row rows[] = {
      {"dollars", 5, "$", 30, " Price   $5.00 / 30d"},
      {"blank currency", 5, "", 30, " Price   5.00 / 30d"},
      {"currency of blanks", 12.5, "  ", 365, " Price   12.50 / 365d"},
      {"free", -1, "$", 30, " Price   free"},
      {"unpriced", 0, "$", 30, " Price   -"},
  };
  subject.node.PublicRemark = "x";  // keeps the section in place for the zero price
  for (const Row& r : rows) {
    subject.node.Price = r.price;
    subject.node.Currency = r.currency;
    subject.node.BillingCycle = r.cycle;
    EXPECT_EQ(find(nodeInfoSections(subject.input()), "Billing").Lines.at(0), r.want) << r.name;
  }
}

TEST_F(NodeTab, LinesOfAFullyDescribedNode) {
  subject.node.Price = 5;
  subject.node.Currency = "€";
  subject.node.BillingCycle = 30;
  subject.node.AutoRenewal = true;
  // One minute before midnight: only the date is shown, and it must not slip to the next day.
  subject.node.ExpiredAt = testing::utc(2027, 1, 2, 23, 59, 0);
  subject.node.PublicRemark = "";
  subject.node.GPUName = "";
  const auto sections = nodeInfoSections(subject.input());
  EXPECT_EQ(find(sections, "System").Lines,
            (Lines{" OS      Debian 12", " Arch    amd64", " Kernel  6.1.0-18", " Agent   1.0.4"}));
  EXPECT_EQ(find(sections, "Hardware").Lines,
            (Lines{" CPU     AMD EPYC 7543", " Cores   4/2", " GPU     -", " Memory  8.00 GiB"}));
  // The bar has ten cells and rounds: 12.5% is 1.25 cells and shows one, 25% is 2.5 and shows
  // three.
  EXPECT_EQ(find(sections, "Live Load").Lines,
            (Lines{" CPU    12.5% ●·········  12.5%",
                   " RAM    25.0% ●●●·······  2.00 GiB/8.00 GiB",
                   " Disk   50.0% ●●●●●·····  50.0 GiB/100 GiB", " Temp    41.3"}));
  EXPECT_EQ(find(sections, "Billing").Lines,
            (Lines{" Price   €5.00 / 30d", " Renew   true", " Expire  2027-01-02",
                   " Public  -"}));
}

// The euro sign is several bytes but one character, so it becomes a single question mark.
TEST_F(NodeTab, CurrencyIsSanitisedInAsciiMode) {
  subject.style.ASCII = true;
  subject.node.Price = 5;
  subject.node.Currency = "€";
  subject.node.BillingCycle = 30;
  EXPECT_EQ(find(nodeInfoSections(subject.input()), "Billing").Lines.at(0),
            " Price   ?5.00 / 30d");
}

TEST_F(NodeTab, StatusWithoutRamTotalUsesTheNodeMemory) {
  // A zero total in the status makes the node's memory the total: 2 of 4 GiB is 50%.
  subject.status.RAMTotal = 0;
  subject.node.MemTotal = 4 * testing::kGiB;
  EXPECT_EQ(find(nodeInfoSections(subject.input()), "Live Load").Lines[1],
            " RAM    50.0% ●●●●●·····  2.00 GiB/4.00 GiB");
  // With both totals zero there is nothing to divide by, so the line shows 0.0%, an empty bar and
  // a dash.
  subject.node.MemTotal = 0;
  EXPECT_EQ(find(nodeInfoSections(subject.input()), "Live Load").Lines[1],
            " RAM     0.0% ··········  -");
  // A total in the status is enough by itself, even while the node reports none: 2 of 16 GiB is
  // 12.5%.
  subject.status.RAMTotal = 16 * testing::kGiB;
  EXPECT_EQ(find(nodeInfoSections(subject.input()), "Live Load").Lines[1],
            " RAM    12.5% ●·········  2.00 GiB/16.0 GiB");
}

}  // namespace
}  // namespace tarn::tui::detail
