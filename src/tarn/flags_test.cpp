#include "tarn/flags.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/test_support.hpp"

namespace tarn::cli {
namespace {

// A temporary file standing in for stdout or stderr.
using Capture = base::testing::CapturedFile;

// The dashboard's flag shapes: text, duration and boolean flags.
struct Flags {
  std::string url;
  base::Duration interval = 0;
  bool once = false;
  bool ascii = false;
};

struct ParseRun {
  ParseOutcome outcome;
  Flags flags;
  std::vector<std::string> rest;
  std::string out;
  std::string err;
};

ParseRun parse(std::vector<std::string> args, bool customUsage = true) {
  ParseRun r{};
  FlagSet fs("tarn");
  fs.textFlag("url", &r.flags.url, "http://default", "Komari base URL");
  fs.durationFlag("interval", &r.flags.interval, 5 * base::kSecond, "refresh interval");
  fs.boolFlag("once", &r.flags.once, false, "fetch once");
  fs.boolFlag("ascii", &r.flags.ascii, true, "ASCII only");
  if (customUsage) fs.setUsage([](std::FILE* to) { std::fputs("HELP\n", to); });
  Capture out;
  Capture err;
  fs.setOutput(out.get(), err.get());
  r.outcome = fs.parse(args);
  r.rest = fs.args();
  r.out = out.text();
  r.err = err.text();
  return r;
}

TEST(FlagSet, ParsesLikeGoFlag) {
  using V = std::vector<std::string>;
  // clang-format off
  const struct {
    const char* name;
    V args;
    std::string url;
    base::Duration interval;
    bool once;
    bool ascii;
    V rest;
  } cases[] = {
      {"defaults", {}, "http://default", 5 * base::kSecond, false, true, {}},
      {"value after blank", {"-url", "http://a"}, "http://a", 5 * base::kSecond, false, true, {}},
      {"two dashes and equals", {"--url=http://b"}, "http://b", 5 * base::kSecond, false, true, {}},
      {"empty value after equals", {"--url="}, "", 5 * base::kSecond, false, true, {}},
      {"value may start with a dash", {"-url", "-x"}, "-x", 5 * base::kSecond, false, true, {}},
      {"equals inside the value", {"-url=a=b"}, "a=b", 5 * base::kSecond, false, true, {}},
      {"duration", {"--interval", "1m30s"}, "http://default", 90 * base::kSecond, false, true, {}},
      {"zero duration", {"-interval=0"}, "http://default", 0, false, true, {}},
      {"negative duration", {"-interval", "-1s"}, "http://default", -base::kSecond, false, true, {}},
      {"bool alone", {"--once"}, "http://default", 5 * base::kSecond, true, true, {}},
      {"bool false after equals", {"-ascii=false"}, "http://default", 5 * base::kSecond, false,
       false, {}},
      {"bool with Go syntax", {"-once=T", "-ascii=0"}, "http://default", 5 * base::kSecond, true,
       false, {}},
      {"bool does not take the next word", {"-once", "false"}, "http://default",
       5 * base::kSecond, true, true, {"false"}},
      {"stops at first non-flag", {"-once", "word", "-ascii=false"}, "http://default",
       5 * base::kSecond, true, true, {"word", "-ascii=false"}},
      {"lone dash is a non-flag", {"-", "-once"}, "http://default", 5 * base::kSecond, false,
       true, {"-", "-once"}},
      {"empty word is a non-flag", {"", "-once"}, "http://default", 5 * base::kSecond, false,
       true, {"", "-once"}},
      {"double dash ends flags", {"--", "-once"}, "http://default", 5 * base::kSecond, false,
       true, {"-once"}},
      {"later flag wins", {"-url", "a", "--url", "b"}, "b", 5 * base::kSecond, false, true, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    const ParseRun r = parse(c.args);
    EXPECT_EQ(r.outcome, ParseOutcome::ok) << c.name;
    EXPECT_EQ(r.flags.url, c.url) << c.name;
    EXPECT_EQ(r.flags.interval, c.interval) << c.name;
    EXPECT_EQ(r.flags.once, c.once) << c.name;
    EXPECT_EQ(r.flags.ascii, c.ascii) << c.name;
    EXPECT_EQ(r.rest, c.rest) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(FlagSet, ErrorsAndHelp) {
  // clang-format off
  const struct {
    const char* name;
    std::vector<std::string> args;
    ParseOutcome outcome;
    std::string out;
    std::string err;
  } cases[] = {
      {"unknown flag", {"-x"}, ParseOutcome::error, "",
       "flag provided but not defined: -x\nHELP\n"},
      {"unknown flag with value", {"--colour=red"}, ParseOutcome::error, "",
       "flag provided but not defined: -colour\nHELP\n"},
      {"missing value", {"--url"}, ParseOutcome::error, "", "flag needs an argument: -url\nHELP\n"},
      {"bad duration", {"--interval", "abc"}, ParseOutcome::error, "",
       "invalid value \"abc\" for flag -interval: parse error\nHELP\n"},
      {"duration without unit", {"--interval=5"}, ParseOutcome::error, "",
       "invalid value \"5\" for flag -interval: parse error\nHELP\n"},
      {"bad boolean", {"--once=yes"}, ParseOutcome::error, "",
       "invalid boolean value \"yes\" for -once: parse error\nHELP\n"},
      {"empty boolean", {"--once="}, ParseOutcome::error, "",
       "invalid boolean value \"\" for -once: parse error\nHELP\n"},
      {"three dashes", {"---once"}, ParseOutcome::error, "", "bad flag syntax: ---once\nHELP\n"},
      {"equals first", {"-=x"}, ParseOutcome::error, "", "bad flag syntax: -=x\nHELP\n"},
      {"-h", {"-h"}, ParseOutcome::help, "HELP\n", ""},
      {"-help", {"-help"}, ParseOutcome::help, "HELP\n", ""},
      {"--h", {"--h"}, ParseOutcome::help, "HELP\n", ""},
      {"--help after flags", {"--once", "--help", "-x"}, ParseOutcome::help, "HELP\n", ""},
      {"error before help wins", {"-x", "--help"}, ParseOutcome::error, "",
       "flag provided but not defined: -x\nHELP\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const ParseRun r = parse(c.args);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  EXPECT_EQ(exitStatus(ParseOutcome::ok), 0);
  EXPECT_EQ(exitStatus(ParseOutcome::help), 0);
  EXPECT_EQ(exitStatus(ParseOutcome::error), 2);
}

TEST(FlagSet, DefinedHelpFlagIsAFlag) {
  bool help = false;
  FlagSet fs("x");
  fs.boolFlag("help", &help, false, "a real flag");
  const std::vector<std::string> args{"--help"};
  EXPECT_EQ(fs.parse(args), ParseOutcome::ok);
  EXPECT_TRUE(help);
  EXPECT_TRUE(fs.isSet("help"));
}

TEST(FlagSet, DefaultUsageListsFlagsSorted) {
  bool force = false;
  std::string tag;
  base::Duration timeout = 0;
  bool v = false;
  FlagSet fs("tarn config init");
  fs.boolFlag("force", &force, false, "overwrite existing config");
  fs.textFlag("tag", &tag, "v1", "install release `tag`\nof the server");
  fs.durationFlag("timeout", &timeout, 60 * base::kSecond, "update HTTP timeout");
  fs.boolFlag("v", &v, false, "verbose");
  Capture out;
  Capture err;
  fs.setOutput(out.get(), err.get());
  const std::vector<std::string> args{"-x"};
  EXPECT_EQ(fs.parse(args), ParseOutcome::error);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(),
            "flag provided but not defined: -x\n"
            "Usage of tarn config init:\n"
            "  -force\n"
            "    \toverwrite existing config\n"
            "  -tag tag\n"
            "    \tinstall release tag\n"
            "    \tof the server (default \"v1\")\n"
            "  -timeout duration\n"
            "    \tupdate HTTP timeout (default 1m0s)\n"
            "  -v\tverbose\n");
}

}  // namespace
}  // namespace tarn::cli
