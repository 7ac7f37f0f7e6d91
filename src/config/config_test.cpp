/*
 * Exercises the settings code from outside: resolving the settings path, loading, saving and
 * editing the file, encoding and decoding it, and setting single keys. Tests that touch the
 * environment or disk share a fixture which points the process at a temporary home, so they change
 * process-wide state and must not run in parallel threads of one process. Tests of pure functions
 * use no fixture. Most checks are tables whose rows hold an input and either an expected record or
 * an error text, and error texts are compared exactly unless a test says that only the start is
 * fixed. Several tests chain steps, so a result must be checked before the next step dereferences
 * it.
 */
#include "config/config.hpp"
#include "config/duration.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "testing/result_matchers.hpp"
#include "testing/test_support.hpp"

namespace tarn::config {
namespace {

namespace fs = std::filesystem;

using base::testing::fileMode;
using base::testing::IsOk;
using base::testing::kWindows;
using base::testing::readFile;
using base::testing::writeFile;

// Where Windows keeps the settings of a test's home.
std::string appData(const std::string& home) { return home + "\\AppData\\Roaming"; }

// Gives each test a fresh HOME (on Windows USERPROFILE and AppData below it)
// and a controlled TARN_CONFIG and XDG_CONFIG_HOME, restoring the previous
// values afterwards.
class ConfigTest : public ::testing::Test {
 protected:
  // Saves the old values before it changes any of them; in the other order TearDown would restore
  // the test's own values.
  void SetUp() override {
    // A test that changes a variable outside this list leaks the change into later tests, because
    // only these names are saved and restored.
    for (const char* name : {"HOME", "TARN_CONFIG", "XDG_CONFIG_HOME", "USERPROFILE", "AppData"}) {
      const char* v = std::getenv(name);
      // The value is copied into a string because the pointer from getenv may stop being valid
      // once the environment is changed. An unset variable is kept as nullopt, apart from one set
      // to "".
      saved_.push_back({name, v == nullptr ? std::nullopt : std::optional<std::string>(v)});
    }
    home_ = base::testing::makeTempDir("tarn-config-test-").string();
    base::testing::setEnv("HOME", home_);
    if (kWindows) {
      base::testing::setEnv("USERPROFILE", home_);
      base::testing::setEnv("AppData", appData(home_));
    }
    // With both variables gone a test starts at the default path below home_, until it sets one
    // itself or calls useFile.
    base::testing::unsetEnv("TARN_CONFIG");
    base::testing::unsetEnv("XDG_CONFIG_HOME");
  }

  // Puts the environment back first, then deletes the directory. The file steps report through an
  // error_code that is not read, so a failed cleanup neither throws nor fails the test.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        base::testing::setEnv(name, value->c_str());
      } else {
        // Setting the variable to "" instead would leave it defined, which is not the state SetUp
        // found.
        base::testing::unsetEnv(name);
      }
    }
    std::error_code ec;
    // This reaches home_ itself and nothing below it. The read-only "ro" directory made in
    // SaveFailures can still go while it is empty, since removing a directory needs write
    // permission on its parent.
    fs::permissions(home_, fs::perms::owner_all, ec);
    fs::remove_all(home_, ec);
  }

  // Points TARN_CONFIG at `name` under HOME and returns the full path.
  std::string useFile(const std::string& name) {
    // Joined with the platform's own separator because tests compare the returned path as text.
    // Slashes inside `name` stay as they are.
    const std::string path = home_ + (kWindows ? "\\" : "/") + name;
    base::testing::setEnv("TARN_CONFIG", path);
    return path;
  }

  // Held as a string, without a trailing separator, so that tests can build expected paths and
  // messages by concatenation.
  std::string home_;
  // Pairs of variable name and former value; nullopt means the variable was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Fills Config by position, so the arguments must follow the order of its members. The first five
// are all strings, and swapping two of them would still compile. The settings that have no
// parameter here start out empty or false; tests that need them assign the members afterwards.
Config make(std::string url, std::string key, std::string interval, std::string timeout,
            std::string mode, bool ascii, bool noColor) {
  return Config{
      std::move(url), std::move(key), std::move(interval), std::move(timeout), std::move(mode),
      ascii,          noColor, {}, {}, false, false};
}

// One row of the path table. An absent tarnConfig or xdg means the variable is unset for that row,
// which differs from a blank value such as " \t".
struct PathCase {
  const char* name;
  std::optional<std::string> tarnConfig;
  std::optional<std::string> xdg;
  std::string want;  // "$HOME" stands for the test's home directory
};

// Windows keeps settings in %AppData% and knows nothing of XDG_CONFIG_HOME.
const PathCase kWindowsPathCases[] = {
    {"default under AppData", std::nullopt, std::nullopt,
     "$HOME\\AppData\\Roaming\\tarn\\config.json"},
    {"XDG_CONFIG_HOME ignored", std::nullopt, "C:\\xdg", "$HOME\\AppData\\Roaming\\tarn\\config.json"},
    {"TARN_CONFIG trimmed", "  C:\\etc\\tarn.json \n", std::nullopt, "C:\\etc\\tarn.json"},
    {"tilde alone is USERPROFILE", "~", std::nullopt, "$HOME"},
    {"tilde slash", "~/x/../cfg.json", std::nullopt, "$HOME\\cfg.json"},
    {"tilde backslash unchanged", "~\\cfg.json", std::nullopt, "~\\cfg.json"},
};

TEST_F(ConfigTest, PathResolution) {
  // The rows show that only an expanded tilde path is normalised: "~/x/../cfg.json" becomes
  // "$HOME/cfg.json" and "~/" loses its slash, while "a//b.json" comes back unchanged. A tilde
  // counts only when it stands alone or before "/", so "~bob/cfg.json" is an ordinary relative
  // path.
  const PathCase posixCases[] = {
      {"default under HOME", std::nullopt, std::nullopt, "$HOME/.config/tarn/config.json"},
      {"absolute XDG_CONFIG_HOME", std::nullopt, "/xdg/conf", "/xdg/conf/tarn/config.json"},
      {"relative XDG_CONFIG_HOME ignored", std::nullopt, "rel", "$HOME/.config/tarn/config.json"},
      {"blank TARN_CONFIG ignored", " \t", std::nullopt, "$HOME/.config/tarn/config.json"},
      {"TARN_CONFIG trimmed", "  /etc/tarn.json \n", std::nullopt, "/etc/tarn.json"},
      {"relative TARN_CONFIG kept", "a//b.json", std::nullopt, "a//b.json"},
      {"tilde alone is HOME", "~", std::nullopt, "$HOME"},
      {"tilde slash", "~/x/../cfg.json", std::nullopt, "$HOME/cfg.json"},
      {"tilde slash only", "~/", std::nullopt, "$HOME"},
      {"tilde user unchanged", "~bob/cfg.json", std::nullopt, "~bob/cfg.json"},
      {"tilde backslash unchanged", "~\\cfg.json", std::nullopt, "~\\cfg.json"},
  };
  // The two arrays differ in length and so in type; converting both to a span gives the
  // conditional operator one common type. The spans only refer to the arrays, which outlive the
  // loop.
  for (const auto& c : kWindows ? std::span<const PathCase>(kWindowsPathCases)
                                : std::span<const PathCase>(posixCases)) {
    // Both variables are set or unset in every round, because a value left from the previous row
    // would otherwise decide this one.
    if (c.tarnConfig) {
      base::testing::setEnv("TARN_CONFIG", c.tarnConfig->c_str());
    } else {
      base::testing::unsetEnv("TARN_CONFIG");
    }
    if (c.xdg) {
      base::testing::setEnv("XDG_CONFIG_HOME", c.xdg->c_str());
    } else {
      base::testing::unsetEnv("XDG_CONFIG_HOME");
    }
    std::string want = c.want;
    // Replaces the five characters of "$HOME" at the start: with home_ at "/tmp/h",
    // "$HOME/cfg.json" becomes "/tmp/h/cfg.json". It is done here because home_ is not known until
    // SetUp has run.
    if (want.starts_with("$HOME")) want.replace(0, 5, home_);
    const auto got = Path();
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a value. ASSERT also returns from the test before the next line could
    // dereference a failed result.
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message;
    EXPECT_EQ(*got, want) << c.name;
  }
}

// The file the command line names (--config) wins over TARN_CONFIG, is
// read as TARN_CONFIG is (trimmed, "~" expanded), and a blank one means
// none was named.
TEST_F(ConfigTest, NamedFileOverTarnConfig) {
  // Stays set for the whole test, so each later step shows that the named file is preferred while
  // the variable points elsewhere.
  base::testing::setEnv("TARN_CONFIG", "/etc/from-env.json");
  // An empty name and a name of blanks take different routes: "" falls back to TARN_CONFIG,
  // whereas " " passes over it and ends at the default path below home.
  const struct {
    const char* named;
    std::string want;  // "$HOME" stands for the test's home directory
  } cases[] = {
      {"", "/etc/from-env.json"},
      {"/etc/named.json", "/etc/named.json"},
      {"  /etc/named.json \n", "/etc/named.json"},
      {"~/named.json", "$HOME/named.json"},
      {" ", "$HOME/.config/tarn/config.json"},
  };
  // GTEST_SKIP returns from the test body, so on Windows the save, load and edit steps further
  // down do not run either.
  if (kWindows) GTEST_SKIP() << "the paths above are POSIX paths";
  for (const auto& c : cases) {
    std::string want = c.want;
    if (want.starts_with("$HOME")) want.replace(0, 5, home_);
    const auto got = Path(c.named);
    ASSERT_TRUE(got.has_value()) << c.named << ": " << got.error().message;
    EXPECT_EQ(*got, want) << c.named;
  }

  // Reading and writing go to the named file.
  const std::string named = home_ + "/named.json";
  ASSERT_TRUE(
      Save(make("https://named.example.com", "", "5s", "10s", "line", false, false), named));
  const LoadResult loaded = Load(named);
  ASSERT_TRUE(loaded.status.has_value()) << loaded.status.error().message;
  EXPECT_EQ(loaded.path, named);
  EXPECT_EQ(loaded.config.URL, "https://named.example.com");
  // The callback receives what was loaded and returns the complete new record. It copies l.config
  // and changes one member, so the other settings survive the edit. On success Edit returns the
  // path it wrote, as Save does.
  const auto edited = Edit(named, [](const LoadResult& l) -> base::Result<Config> {
    Config c = l.config;
    c.Mode = "sheet";
    return c;
  });
  ASSERT_TRUE(edited.has_value()) << edited.error().message;
  EXPECT_EQ(*edited, named);
  EXPECT_EQ(Load(named).config.Mode, "sheet");
  // None of the three calls above may have created the file that TARN_CONFIG names.
  EXPECT_FALSE(fs::exists("/etc/from-env.json"));
}

// SetUp has already removed TARN_CONFIG and XDG_CONFIG_HOME, so taking HOME away as well leaves
// nothing to build a default path from. On Windows AppData serves the default path and USERPROFILE
// the tilde, hence both go.
TEST_F(ConfigTest, PathWithoutHome) {
  base::testing::unsetEnv("HOME");
  if (kWindows) {
    base::testing::unsetEnv("AppData");
    base::testing::unsetEnv("USERPROFILE");
  }
  const std::string noConfigDir = kWindows ? "%AppData% is not defined"
                                           : "neither $XDG_CONFIG_HOME nor $HOME are defined";
  const std::string noHome = kWindows ? "%userprofile% is not defined" : "$HOME is not defined";
  auto got = Path();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "find user config directory: " + noConfigDir);
  EXPECT_EQ(got.error().hint, "name a settings file with --config PATH or TARN_CONFIG");

  // Reading goes on without a file, as for a missing one; writing needs the folder.
  const LoadResult unnamed = Load();
  // An empty path together with a successful status tells the caller that no file was involved and
  // the defaults apply.
  EXPECT_EQ(unnamed.path, "");
  EXPECT_EQ(unnamed.config, Defaults());
  EXPECT_TRUE(unnamed.status.has_value());
  // Save and Edit both run while the list is built, before the first check. They must return the
  // same type, or the list could not be deduced.
  for (const auto& written :
       {Save(Defaults()), Edit([](const LoadResult& l) -> base::Result<Config> { return l.config; })}) {
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, "find user config directory: " + noConfigDir);
  }

  // Naming "~/cfg.json" asks for the home directory explicitly. Load therefore reports the failure
  // in its status, unlike the unnamed case above, though it still hands back the defaults and an
  // empty path.
  base::testing::setEnv("TARN_CONFIG", "~/cfg.json");
  got = Path();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "find home directory: " + noHome);

  const LoadResult loaded = Load();
  EXPECT_EQ(loaded.path, "");
  EXPECT_EQ(loaded.config, Defaults());
  ASSERT_FALSE(loaded.status.has_value());
  EXPECT_EQ(loaded.status.error().message, "find home directory: " + noHome);

  // Expansion happens only for the tilde forms, so a plain path still works.
  EXPECT_EQ(expandHome("/abs/x.json").value(), "/abs/x.json");
}

TEST_F(ConfigTest, LoadMissingFileGivesDefaults) {
  // The second name also lacks its parent directories, which counts as a missing file and not as a
  // read error.
  for (const std::string name : {"config.json", "no/such/dir/config.json"}) {
    const std::string path = useFile(name);
    const LoadResult loaded = Load();
    EXPECT_TRUE(loaded.status.has_value()) << name;
    EXPECT_EQ(loaded.path, path);
    // The values are spelled out instead of calling Defaults(), so this check pins the defaults
    // themselves.
    EXPECT_EQ(loaded.config, make("", "", "5s", "10s", "sheet", false, false));
  }
}

TEST_F(ConfigTest, LoadFileContents) {
  // Rows without `want` expect a failure, and an `error` ending in ": " fixes only the start of
  // the message. In the Kelvin sign row the literal is split before "ey" because "e" is a hex
  // digit and would otherwise be read as part of the escape \xaa.
  const struct {
    const char* name;
    std::string file;
    std::optional<Config> want;  // absent: an error is expected
    std::string error;           // "$P" stands for the path
  } cases[] = {
      {"full record",
       R"({"url":"https://k.example.com","api_key":"k1","interval":"2s","timeout":"3s",)"
       R"("mode":"line","ascii":true,"no_color":true})",
       make("https://k.example.com", "k1", "2s", "3s", "line", true, true), ""},
      {"keys ignore case", R"({"MODE":"line","Api_Key":"k","No_Color":true})",
       make("", "k", "5s", "10s", "line", false, true), ""},
      {"Kelvin sign folds to k",
       "{\"api_\xe2\x84\xaa"
       "ey\":\"k\"}",
       make("", "k", "5s", "10s", "sheet", false, false), ""},
      {"later duplicate wins", R"({"url":"a","URL":"b"})",
       make("b", "", "5s", "10s", "sheet", false, false), ""},
      {"unknown members ignored", R"({"theme":"dark","extra":[1,{"x":null}],"url":"u"})",
       make("u", "", "5s", "10s", "sheet", false, false), ""},
      {"null leaves the default", R"({"interval":null,"ascii":null})",
       make("", "", "5s", "10s", "sheet", false, false), ""},
      {"top-level null", "null", make("", "", "5s", "10s", "sheet", false, false), ""},
      {"empty interval defaulted", R"({"interval":"","timeout":"  ","mode":""})",
       make("", "", "5s", "10s", "sheet", false, false), ""},
      {"blanks around text kept", R"({"url":" https://x "})",
       make(" https://x ", "", "5s", "10s", "sheet", false, false), ""},
      {"interval with blanks", R"({"interval":" 5s "})", std::nullopt,
       "invalid config interval \" 5s \""},
      {"zero interval", R"({"interval":"0s"})", std::nullopt, "invalid config interval \"0s\""},
      {"negative interval", R"({"interval":"-1s"})", std::nullopt,
       "invalid config interval \"-1s\""},
      {"bad timeout", R"({"timeout":"soon"})", std::nullopt, "invalid config timeout \"soon\""},
      {"interval checked before timeout", R"({"timeout":"x","interval":"y"})", std::nullopt,
       "invalid config interval \"y\""},
      {"mode case matters", R"({"mode":"Line"})", std::nullopt,
       "invalid config mode \"Line\": use sheet or line"},
      {"empty file", "", std::nullopt, "parse config $P: "},
      {"malformed", "{\"url\":", std::nullopt, "parse config $P: "},
      {"trailing text", "{} x", std::nullopt, "parse config $P: "},
      {"two objects", "{}{}", std::nullopt, "parse config $P: "},
      {"array", "[]", std::nullopt, "parse config $P: "},
      {"number for text", R"({"url":5})", std::nullopt, "parse config $P: "},
      {"text for bool", R"({"ascii":"true"})", std::nullopt, "parse config $P: "},
  };
  for (const auto& c : cases) {
    // Each row uses the same file name, so writeFile has to replace the previous row's contents.
    const std::string path = useFile("config.json");
    writeFile(path, c.file);
    const LoadResult loaded = Load();
    // The path is reported for failed loads too, so a caller can say which file was at fault.
    EXPECT_EQ(loaded.path, path) << c.name;
    if (c.want) {
      ASSERT_TRUE(loaded.status.has_value()) << c.name << ": " << loaded.status.error().message;
      EXPECT_EQ(loaded.config, *c.want) << c.name;
    } else {
      ASSERT_FALSE(loaded.status.has_value()) << c.name;
      std::string want = c.error;
      // Rows about a bad value contain no "$P" and pass through unchanged; parse errors name the
      // file, so the temporary path is filled in here.
      if (const auto p = want.find("$P"); p != std::string::npos) want.replace(p, 2, path);
      if (want.ends_with(": ")) {
        // The JSON reader's own message follows; only the context is fixed.
        EXPECT_TRUE(loaded.status.error().message.starts_with(want))
            << c.name << ": " << loaded.status.error().message;
        // Ensures that some detail follows the context, since a message ending right after ": "
        // would also satisfy the prefix check.
        EXPECT_GT(loaded.status.error().message.size(), want.size()) << c.name;
      } else {
        EXPECT_EQ(loaded.status.error().message, want) << c.name;
      }
    }
  }
}

TEST_F(ConfigTest, LoadReadError) {
  // "~" resolves to the home directory itself, which exists but is a directory. This gives a read
  // failure that differs from a missing file, so it must surface as an error and not as plain
  // defaults.
  base::testing::setEnv("TARN_CONFIG", "~");
  const LoadResult loaded = Load();
  EXPECT_EQ(loaded.path, home_);
  ASSERT_FALSE(loaded.status.has_value());
  // Windows refuses to open a folder as a file at all.
  const std::string why = kWindows ? ": open " + home_ + ": permission denied"
                                   : ": read " + home_ + ": is a directory";
  EXPECT_EQ(loaded.status.error().message, "read config " + home_ + why);
}

TEST_F(ConfigTest, SaveWritesTheFileFormat) {
  const std::string path = useFile("sub/dir/config.json");
  // The blank interval, timeout and mode are filled with defaults before writing, and the empty
  // key is left out of the file. Neither "sub" nor "sub/dir" exists yet, so Save has to create
  // both.
  const auto saved = Save(make("https://a.example.com/?x=1&y=<2>", "", "", "", "", false, true));
  ASSERT_THAT(saved, IsOk());
  EXPECT_EQ(*saved, path);
  EXPECT_EQ(readFile(path),
            "{\n"
            "  \"url\": \"https://a.example.com/?x=1\\u0026y=\\u003c2\\u003e\",\n"
            "  \"interval\": \"5s\",\n"
            "  \"timeout\": \"10s\",\n"
            "  \"mode\": \"sheet\",\n"
            "  \"ascii\": false,\n"
            "  \"no_color\": true\n"
            "}\n");
  // Windows has no permission bits; the file is private through the user
  // profile's inherited access list instead.
  if (!kWindows) {
    // The file may be read and written by its owner alone, and each directory that Save created is
    // closed to others as well, not just the innermost one.
    EXPECT_EQ(fileMode(path), 0600U);
    EXPECT_EQ(fileMode(home_ + "/sub/dir"), 0700U);
    EXPECT_EQ(fileMode(home_ + "/sub"), 0700U);
  }

  // A saved file reads back as the same record.
  const LoadResult loaded = Load();
  ASSERT_TRUE(loaded.status.has_value());
  EXPECT_EQ(loaded.config,
            make("https://a.example.com/?x=1&y=<2>", "", "5s", "10s", "sheet", false, true));
}

TEST_F(ConfigTest, SaveKeepsAPIKeyAndShutsOutGroupAndOthers) {
  const std::string path = useFile("config.json");
  writeFile(path, "old");
  // The file exists beforehand with a group read bit, so the test covers replacing a file, where
  // keeping the old mode would leave the key readable by the group.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const auto saved = Save(make("u", "sec\"ret\\\n\x01\xff", "1m", "2s", "line", true, false));
  ASSERT_THAT(saved, IsOk());
  EXPECT_EQ(readFile(path),
            "{\n"
            "  \"url\": \"u\",\n"
            "  \"api_key\": \"sec\\\"ret\\\\\\n\\u0001\\ufffd\",\n"
            "  \"interval\": \"1m\",\n"
            "  \"timeout\": \"2s\",\n"
            "  \"mode\": \"line\",\n"
            "  \"ascii\": true,\n"
            "  \"no_color\": false\n"
            "}\n");
  if (!kWindows) {  // no permission bits there
    // The group's read bit goes with the key in the file.
    EXPECT_EQ(fileMode(path), 0600U);
  }
}

TEST_F(ConfigTest, SaveFailures) {
  const std::string path = useFile("config.json");
  writeFile(path, "untouched");
  // The mode is checked before the file is opened for writing, so a refused record leaves the old
  // contents in place.
  auto saved = Save(make("", "", "5s", "10s", "Line", false, false));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message, "invalid config mode \"Line\": use sheet or line");
  EXPECT_EQ(readFile(path), "untouched");

  // A regular file stands where the parent directory should be, so the failure comes from creating
  // the directory, before the settings file is opened.
  writeFile(home_ + "/file", "x");
  useFile("file/config.json");
  saved = Save(Defaults());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message, "create config directory: mkdir " + home_ +
                                       (kWindows ? "\\" : "/") + "file: not a directory");

  // Despite its name, `dir` holds the full path of the settings file, which the expected message
  // contains twice.
  const std::string dir = useFile("ro/config.json");
  fs::create_directories(home_ + "/ro");
  // Mode 0500 allows entering the directory but not adding entries. As the directory already
  // exists, the failure moves on to opening the file.
  ASSERT_EQ(::chmod((home_ + "/ro").c_str(), 0500), 0);
  saved = Save(Defaults());
  if (!base::testing::ignoresFileModes()) {  // root writes anywhere
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message,
              "write config " + dir + ": open " + dir + ": permission denied");
  }
}

TEST_F(ConfigTest, WithDefaultsAndValidate) {
  // Blank interval, timeout and mode count as unset and get their defaults, while a blank url is
  // kept as it is.
  const Config blank = make("  ", "", " ", "\t", "", true, false);
  EXPECT_EQ(blank.WithDefaults(), make("  ", "", "5s", "10s", "sheet", true, false));
  const Config spaced = make("", "", " 5s", "10s ", " line", false, false);
  // A value with blanks around real text is not trimmed, so it reaches Validate unchanged and is
  // refused there.
  EXPECT_EQ(spaced.WithDefaults(), spaced);
  EXPECT_EQ(spaced.Validate().error().message, "invalid config interval \" 5s\"");

  const Config ok = make("", "", "1m30s", "1.5s", "line", false, false);
  EXPECT_TRUE(ok.Validate().has_value());
  // 1m30s is 60 + 30 = 90 seconds. For 1.5s parseDuration takes 1 × 1,000,000,000 ns for the whole
  // part and 5 × (1,000,000,000 / 10) = 500,000,000 ns for the fraction, together 1500 ms.
  EXPECT_EQ(ok.IntervalDuration().value(), 90 * base::kSecond);
  EXPECT_EQ(ok.TimeoutDuration().value(), 1500 * base::kMillisecond);
  // parseDuration accepts a bare "0" without a unit, yet a timeout of zero is not a valid setting.
  EXPECT_EQ(make("", "", "5s", "0", "sheet", false, false).Validate().error().message,
            "invalid config timeout \"0\"");
  EXPECT_EQ(make("", "", "5s", "10s", "SHEET", false, false).Validate().error().message,
            "invalid config mode \"SHEET\": use sheet or line");
}

TEST(Set, Keys) {
  // Shared by every row. Set returns a new record, so no row sees the change made by another.
  const Config base{"old", "oldkey", "5s", "10s", "sheet", false, false, {}, {}, false, false};
  const struct {
    const char* name;
    std::string key;
    std::string value;
    std::optional<Config> want;
    std::string error;
  } cases[] = {
      {"url trimmed", "url", "  https://x.example.com ",
       Config{"https://x.example.com", "oldkey", "5s", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"upper-case key with blanks", "  URL ", "u",
       Config{"u", "oldkey", "5s", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"empty url", "url", "", Config{"", "oldkey", "5s", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"api_key", "api_key", "k", Config{"old", "k", "5s", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"api-key", "API-KEY", "k", Config{"old", "k", "5s", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"interval", "interval", "1m", Config{"old", "oldkey", "1m", "10s", "sheet", false, false, {}, {}, false, false},
       ""},
      {"empty interval returns to default", "interval", " ",
       Config{"old", "oldkey", "5s", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"timeout", "timeout", "30s", Config{"old", "oldkey", "5s", "30s", "sheet", false, false, {}, {}, false, false},
       ""},
      {"mode", "mode", "line", Config{"old", "oldkey", "5s", "10s", "line", false, false, {}, {}, false, false}, ""},
      {"ascii yes", "ascii", "Yes", Config{"old", "oldkey", "5s", "10s", "sheet", true, false, {}, {}, false, false}, ""},
      {"no-color", "no-color", "1", Config{"old", "oldkey", "5s", "10s", "sheet", false, true, {}, {}, false, false}, ""},
      {"no_color", "No_Color", " on ", Config{"old", "oldkey", "5s", "10s", "sheet", false, true, {}, {}, false, false},
       ""},
      {"mode keeps case and fails", "mode", "Line", std::nullopt,
       "invalid config mode \"Line\": use sheet or line"},
      {"bad interval", "interval", "0s", std::nullopt, "invalid config interval \"0s\""},
      {"unknown key", " Colour ", "red", std::nullopt, "unknown config key \"colour\""},
      {"Unicode lower-casing", "\xc4\xb0NTERVAL", "1m",
       Config{"old", "oldkey", "1m", "10s", "sheet", false, false, {}, {}, false, false}, ""},
      {"unknown key lower-cased", "FARBE-Ä", "x", std::nullopt, "unknown config key \"farbe-ä\""},
      {"bad bool", "ascii", "maybe", std::nullopt, "invalid bool \"maybe\""},
  };
  for (const auto& c : cases) {
    const auto got = Set(base, c.key, c.value);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message;
      EXPECT_EQ(*got, *c.want) << c.name;
    } else {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error().message, c.error) << c.name;
    }
  }
}

TEST(RefreshInterval, AtLeastOneSecond) {
  // Positive durations below one second are raised to one second, while zero and negative ones
  // become five seconds. 999.999999ms is 999,999,999 ns, one short of the limit. 2562047h is the
  // largest whole number of hours below 2^63 ns and must pass unchanged.
  const struct {
    const char* text;
    base::Duration want;
  } cases[] = {
      {"1ns", base::kSecond},
      {"1ms", base::kSecond},
      {"999.999999ms", base::kSecond},
      {"1s", base::kSecond},
      {"1.5s", 1500 * base::kMillisecond},
      {"2562047h", 2562047 * base::kHour},
      {"0", 5 * base::kSecond},
      {"-1ms", 5 * base::kSecond},
  };
  for (const auto& c : cases) {
    const auto d = parseDuration(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(refreshInterval(*d), c.want) << c.text;
  }
}

TEST(Encode, ViewSettingsWrittenOnlyWhenSet) {
  // Neither encode nor decode touches the disk, so these tests need no fixture.
  Config c = make("u", "", "5s", "10s", "sheet", false, false);
  c.Sort = "server";  // the default order is not written either
  // Filter, sort, sort_reverse and mouse are absent here, whereas ascii and no_color are written
  // even when false.
  EXPECT_EQ(encode(c),
            "{\n  \"url\": \"u\",\n  \"interval\": \"5s\",\n  \"timeout\": \"10s\",\n"
            "  \"mode\": \"sheet\",\n  \"ascii\": false,\n  \"no_color\": false\n}");
  c.Filter = "is:online <db>";
  c.Sort = "cpu";
  c.SortReverse = true;
  c.Mouse = true;
  const std::string text = encode(c);
  EXPECT_EQ(text,
            "{\n  \"url\": \"u\",\n  \"interval\": \"5s\",\n  \"timeout\": \"10s\",\n"
            "  \"mode\": \"sheet\",\n  \"ascii\": false,\n  \"no_color\": false,\n"
            "  \"filter\": \"is:online \\u003cdb\\u003e\",\n  \"sort\": \"cpu\",\n"
            "  \"sort_reverse\": true,\n  \"mouse\": true\n}");
  // Decoding starts from the given record, so members missing from the text, such as the empty
  // api_key here, keep the values of Defaults().
  const auto back = decode(text, Defaults());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
}

TEST(Set, ViewKeys) {
  const Config base = make("u", "", "5s", "10s", "sheet", false, false);
  // Each step feeds the previous result back into Set, so the ASSERT after a call is what makes
  // the next `*c` valid.
  auto c = Set(base, "filter", " is:offline ");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Filter, "is:offline");
  c = Set(*c, "sort", "name");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Sort, "name");
  c = Set(*c, "sort-reverse", "yes");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->SortReverse);
  c = Set(*c, "mouse", "on");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->Mouse);
  // Stored apart from `c`, because a failed result assigned to `c` would replace the record built
  // up so far.
  const auto bad = Set(*c, "mouse", "maybe");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid bool \"maybe\"");
}

TEST(Encode, TrustSettingsRoundTrip) {
  Config c = make("u", "", "5s", "10s", "sheet", false, false);
  c.Mouse = true;
  c.CAFile = "/etc/tarn/ca.pem";
  // Headers is a map, so the output follows key order and not the order given here:
  // "CF-Access-Client-Id" comes before "X-Token". That keeps the text the same for equal records.
  c.Headers = {{"X-Token", "a \"quoted\" value"}, {"CF-Access-Client-Id", "id"}};
  const std::string text = encode(c);
  EXPECT_EQ(text,
            "{\n  \"url\": \"u\",\n  \"interval\": \"5s\",\n  \"timeout\": \"10s\",\n"
            "  \"mode\": \"sheet\",\n  \"ascii\": false,\n  \"no_color\": false,\n"
            "  \"mouse\": true,\n  \"ca_file\": \"/etc/tarn/ca.pem\",\n  \"headers\": {\n"
            "    \"CF-Access-Client-Id\": \"id\",\n    \"X-Token\": \"a \\\"quoted\\\" value\"\n  }\n}");
  const auto back = decode(text, Defaults());
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, c);
}

TEST(Set, TrustKeys) {
  const Config base = make("u", "", "5s", "10s", "sheet", false, false);
  auto c = Set(base, "ca-file", " /etc/ca.pem ");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->CAFile, "/etc/ca.pem");
  // The value is a JSON object that sets all headers at once; an empty value, as below, removes
  // them all.
  c = Set(*c, "headers", R"({"X-A":"1","X-B":"2"})");
  ASSERT_THAT(c, IsOk());
  // The outer parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the template list and the braces.
  EXPECT_EQ(c->Headers, (std::map<std::string, std::string>{{"X-A", "1"}, {"X-B", "2"}}));
  c = Set(*c, "headers", "");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->Headers.empty());

  // The first two rows fix the wording for a wrong type, and a bad member is named by its path,
  // "headers.X-A". For malformed JSON only the context before the reader's own message is fixed.
  const struct {
    const char* value;
    const char* error;  // the start of the message
  } refused[] = {
      {R"(["X-A: 1"])", "invalid config headers: cannot decode array into config field headers of type object"},
      {R"({"X-A":1})", "invalid config headers: cannot decode number into config field headers.X-A of type string"},
      {R"({"X-A":)", "invalid config headers: "},
  };
  for (const auto& r : refused) {
    const auto bad = Set(base, "headers", r.value);
    ASSERT_FALSE(bad) << r.value;
    EXPECT_THAT(bad.error().message, ::testing::StartsWith(r.error)) << r.value;
  }
}

TEST(ParseBool, Vocabulary) {
  // Two groups with different rules: the true and false words pass only in the listed spellings,
  // so "tRuE" is refused, while on, yes, off and no ignore case, so "yEs" passes. Blanks are not
  // trimmed here, which is why " true" fails although Set accepts " on ".
  const struct {
    std::string in;
    std::optional<bool> want;
  } cases[] = {
      {"1", true},
      {"t", true},
      {"T", true},
      {"TRUE", true},
      {"true", true},
      {"True", true},
      {"0", false},
      {"f", false},
      {"F", false},
      {"FALSE", false},
      {"false", false},
      {"False", false},
      {"on", true},
      {"ON", true},
      {"Yes", true},
      {"yEs", true},
      {"off", false},
      {"No", false},
      {"tRuE", std::nullopt},
      {"y", std::nullopt},
      {"2", std::nullopt},
      {"", std::nullopt},
      {" true", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parseBool(c.in);
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << c.in;
      EXPECT_EQ(*got, *c.want) << c.in;
    } else {
      ASSERT_FALSE(got.has_value()) << c.in;
      // Plain concatenation matches the quoted form because no refused input contains a character
      // that would need escaping.
      EXPECT_EQ(got.error().message, "invalid bool \"" + c.in + "\"");
    }
  }
}

}  // namespace
}  // namespace tarn::config
