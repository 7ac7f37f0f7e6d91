#include "tarn/flag_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::cli {
namespace {

using Args = std::vector<std::string>;

// Parses `args` with the flags of `parser` over `settings`; the outcome and
// what the flags hold after it.
struct Parsed {
  ParseOutcome outcome;
  Flags flags;
  std::string err;
};

Parsed parse(Parser parser, const Args& args, const config::Config& settings, Flags start = {}) {
  Parsed p{ParseOutcome::ok, std::move(start), {}};
  FlagSet set = flagParser(parser, p.flags, settings);
  base::testing::CapturedFile out;
  base::testing::CapturedFile err;
  set.setOutput(out.get(), err.get());
  p.outcome = set.parse(args);
  p.err = err.text();
  return p;
}

config::Config settings() {
  config::Config c = config::Defaults();
  c.URL = "https://settings.example.com";
  c.APIKey = "settings-key";
  c.Interval = "3s";
  c.Timeout = "7s";
  c.ASCII = true;
  c.Filter = "is:online";
  c.Sort = "cpu";
  c.SortReverse = true;
  c.CAFile = "/etc/settings-ca.pem";
  return c;
}

// Each command takes its defaults where the table says: the settings for
// the flags that stand for one, its own default where it has one (update's
// 60-second time-out, the check's offline threshold), and what the caller
// put in the field otherwise.
TEST(FlagParser, DefaultsPerCommand) {
  const config::Config s = settings();

  const Parsed dashboard = parse(Parser::dashboard, {}, s);
  ASSERT_EQ(dashboard.outcome, ParseOutcome::ok);
  EXPECT_EQ(dashboard.flags.url, "https://settings.example.com");
  EXPECT_EQ(dashboard.flags.apiKey, "settings-key");
  EXPECT_EQ(dashboard.flags.interval, 3 * base::kSecond);
  EXPECT_EQ(dashboard.flags.timeout, 7 * base::kSecond);
  EXPECT_TRUE(dashboard.flags.ascii);
  EXPECT_FALSE(dashboard.flags.noColor);
  EXPECT_EQ(dashboard.flags.filter, "is:online");
  EXPECT_EQ(dashboard.flags.sort, "cpu");
  EXPECT_TRUE(dashboard.flags.sortReverse);
  EXPECT_EQ(dashboard.flags.caFile, "/etc/settings-ca.pem");

  const Parsed check = parse(Parser::check, {}, s);
  ASSERT_EQ(check.outcome, ParseOutcome::ok);
  EXPECT_EQ(check.flags.url, "https://settings.example.com");
  EXPECT_EQ(check.flags.timeout, 7 * base::kSecond);
  EXPECT_EQ(check.flags.filter, "is:online");
  EXPECT_EQ(check.flags.offlineWarning, "0");
  EXPECT_EQ(check.flags.offlineCritical, "");

  Flags start;
  start.apiURL = "https://gitea.example.com/api/v1/repos/o/r";
  const Parsed update = parse(Parser::update, {}, s, start);
  ASSERT_EQ(update.outcome, ParseOutcome::ok);
  EXPECT_EQ(update.flags.timeout, 60 * base::kSecond);
  EXPECT_EQ(update.flags.caFile, "/etc/settings-ca.pem");
  EXPECT_EQ(update.flags.apiURL, "https://gitea.example.com/api/v1/repos/o/r");
}

// A flag given wins over its default, and a command refuses the flags of
// the others.
TEST(FlagParser, EachCommandTakesItsOwnFlags) {
  const config::Config s = settings();
  const Parsed given = parse(Parser::update, {"--timeout", "2s", "--check", "--tag=v1.2.3"}, s);
  ASSERT_EQ(given.outcome, ParseOutcome::ok);
  EXPECT_EQ(given.flags.timeout, 2 * base::kSecond);
  EXPECT_TRUE(given.flags.checkOnly);
  EXPECT_EQ(given.flags.tag, "v1.2.3");

  const struct {
    Parser parser;
    const char* flag;
  } refused[] = {
      {Parser::update, "--url"},
      {Parser::check, "--once"},
      {Parser::dashboard, "--cpu-warning"},
      {Parser::configInit, "--timeout"},
  };
  for (const auto& r : refused) {
    const Parsed p = parse(r.parser, {r.flag, "x"}, s);
    EXPECT_EQ(p.outcome, ParseOutcome::error) << r.flag;
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')),
              "flag provided but not defined: -" + std::string(r.flag + 2))
        << r.flag;
  }
}

}  // namespace
}  // namespace tarn::cli
