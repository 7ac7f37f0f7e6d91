/*
 * Checks how --config is split off the arguments, how environment variables are laid over loaded
 * settings, and how headers from settings, TARN_HEADER and flags are merged. The tests loop over
 * named cases and add the name to each comparison, so a failure tells which row broke. The
 * environment belongs to the whole process, so the tests that touch it share a fixture and clear
 * the variables again before each case.
 */
#include "tarn/cli.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::cli {
namespace {

using Args = std::vector<std::string>;

TEST(SplitConfigArg, TakesTheTwoDashForms) {
  const struct {
    const char* name;
    Args in;
    Args rest;
    std::string path;
  } cases[] = {
      {"none", {"--once", "-x"}, {"--once", "-x"}, ""},
      {"separate value", {"--config", "a.json", "--once"}, {"--once"}, "a.json"},
      {"equals form", {"--once", "--config=b.json"}, {"--once"}, "b.json"},
      {"empty equals form", {"--config="}, {}, ""},
      {"later wins", {"--config", "a.json", "--config=b.json"}, {}, "b.json"},
      {"later empty wins", {"--config", "a.json", "--config="}, {}, ""},
      {"last argument stays", {"--once", "--config"}, {"--once", "--config"}, ""},
      {"value may look like a flag", {"--config", "--once"}, {}, "--once"},
      {"single dash not taken", {"-config", "x.json"}, {"-config", "x.json"}, ""},
      {"single dash equals not taken", {"-config=x.json"}, {"-config=x.json"}, ""},
      {"before a subcommand",
       {"--config", "x.json", "config", "show"},
       {"config", "show"},
       "x.json"},
      {"prefix only", {"--configx", "--config-file=y"}, {"--configx", "--config-file=y"}, ""},
  };
  for (const auto& c : cases) {
    const ConfigArgSplit got = splitConfigArg(c.in);
    EXPECT_EQ(got.rest, c.rest) << c.name;
    EXPECT_EQ(got.path, c.path) << c.name;
  }
}

// Sets the overlay variables for one case and clears them afterwards.
class EnvTest : public ::testing::Test {
 protected:
  // A variable that a test sets must be listed here. One left out would survive clear() and leak
  // into the following cases and tests.
  static constexpr const char* kNames[] = {"TARN_URL",      "TARN_API_KEY", "TARN_INTERVAL",
                                           "TARN_TIMEOUT",  "TARN_MODE",    "TARN_ASCII",
                                           "TARN_NO_COLOR", "NO_COLOR",     "TARN_FILTER",
                                           "TARN_SORT",     "TARN_SORT_REVERSE", "TARN_MOUSE",
                                           "TARN_CA_FILE",  "TARN_HEADER"};
  // Clearing before the test as well keeps variables from the caller's shell, such as NO_COLOR,
  // from changing the results.
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* n : kNames) base::testing::unsetEnv(n);
  }
};

TEST_F(EnvTest, ApplyEnv) {
  // The values are positional, so a new field in the middle of config::Config would shift them in
  // the rows below. The two switches after the mode are ASCII and no-color; the last two are
  // reverse sort and mouse.
  const config::Config file{"file-url", "file-key", "5s", "10s", "sheet", false, false, {}, {}, false, false};
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    config::Config want;
  } cases[] = {
      {"nothing set", {}, file},
      {"texts replaced exactly",
       {{"TARN_URL", " https://e "},
        {"TARN_API_KEY", "k"},
        {"TARN_INTERVAL", "abc"},
        {"TARN_TIMEOUT", "1m"},
        {"TARN_MODE", "Line"}},
       {" https://e ", "k", "abc", "1m", "Line", false, false, {}, {}, false, false}},
      {"empty values ignored", {{"TARN_URL", ""}, {"TARN_MODE", ""}}, file},
      {"true-like switches on",
       {{"TARN_ASCII", "YES"}, {"TARN_NO_COLOR", "on"}},
       {"file-url", "file-key", "5s", "10s", "sheet", true, true, {}, {}, false, false}},
      {"mixed case does not count", {{"TARN_ASCII", "True"}, {"TARN_NO_COLOR", "True"}}, file},
      {"blanks do not count", {{"TARN_ASCII", " 1"}}, file},
      {"NO_COLOR alone",
       {{"NO_COLOR", "1"}},
       {"file-url", "file-key", "5s", "10s", "sheet", false, true, {}, {}, false, false}},
      {"view settings",
       {{"TARN_FILTER", "is:online db"}, {"TARN_SORT", "cpu"}, {"TARN_SORT_REVERSE", "yes"},
        {"TARN_MOUSE", "1"}},
       {"file-url", "file-key", "5s", "10s", "sheet", false, false, "is:online db", "cpu", true,
        true}},
      {"view switches need a true-like value",
       {{"TARN_SORT_REVERSE", "True"}, {"TARN_MOUSE", "0"}},
       file},
      {"NO_COLOR false, TARN_NO_COLOR true",
       {{"NO_COLOR", "0"}, {"TARN_NO_COLOR", "TRUE"}},
       {"file-url", "file-key", "5s", "10s", "sheet", false, true, {}, {}, false, false}},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, not per row, so without this a row would inherit the
    // variables of the rows before it.
    clear();
    for (const auto& [k, v] : c.env) base::testing::setEnv(k, v);
    EXPECT_EQ(applyEnv(file), c.want) << c.name;
  }

  // A false-like value never switches a flag off.
  clear();
  base::testing::setEnv("TARN_ASCII", "false");
  base::testing::setEnv("NO_COLOR", "0");
  // Starts with both switches on, since a false wrongly applied would not show on switches that
  // are already off.
  const config::Config on{"", "", "5s", "10s", "sheet", true, true, {}, {}, false, false};
  EXPECT_EQ(applyEnv(on), on);

  clear();
  base::testing::setEnv("TARN_CA_FILE", "/etc/private-ca.pem");
  EXPECT_EQ(applyEnv(file).CAFile, "/etc/private-ca.pem");
}

TEST_F(EnvTest, SiteAccessLayersHeaders) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  config::Config cfg;
  // X-File is not overridden and must come through each layer; X-Shared shows which layer wins. In
  // the last row the flag replaces it in its old position, and X-New is split at its first colon
  // only, so its value is "a: b".
  cfg.Headers = {{"X-File", "file"}, {"X-Shared", "from file"}};
  const struct {
    const char* name;
    const char* variable;  // TARN_HEADER, or null
    Args flags;
    Headers want;
  } cases[] = {
      {"settings alone", nullptr, {}, {{"X-File", "file"}, {"X-Shared", "from file"}}},
      {"variable replaces by name, any case",
       "x-shared:  from variable ",
       {},
       {{"X-File", "file"}, {"X-Shared", "from variable"}}},
      {"flags come last and repeat",
       "X-Shared: from variable",
       {"X-Shared: from flag", "X-New: a: b"},
       {{"X-File", "file"}, {"X-Shared", "from flag"}, {"X-New", "a: b"}}},
  };
  for (const auto& c : cases) {
    clear();
    if (c.variable != nullptr) base::testing::setEnv("TARN_HEADER", c.variable);
    const auto got = siteAccess(cfg, "ca.pem", c.flags);
    // ASSERT rather than EXPECT, because the lines below read through got, which holds no value on
    // an error.
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message;
    EXPECT_EQ(got->headers, c.want) << c.name;
    EXPECT_EQ(got->caFile, "ca.pem") << c.name;
  }

  clear();
  // Text without a colon fails the whole call, and the message names the variable without
  // repeating its content.
  base::testing::setEnv("TARN_HEADER", "no colon here");
  const auto bad = siteAccess(cfg, "", {});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "invalid TARN_HEADER: want \"Name: value\"");
}

}  // namespace
}  // namespace tarn::cli
