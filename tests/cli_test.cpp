// Runs the real tarn binary with controlled arguments, environment and
// settings files, and compares its standard output, standard error and exit
// status byte for byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "tarn/build_info.hpp"
#include "testing/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tarn::base::testing::readFile;
using tarn::testing::ChildResult;
using tarn::testing::runChild;

// Compared in full with what `tarn help` writes, so padding, blank lines and the final newline all
// count. A new command or flag in the help text needs the same line here, in the same place.
const std::string kHelp =
    "tarn - Komari terminal UI\n"
    "\n"
    "Usage:\n"
    "  tarn [flags]\n"
    "  tarn version\n"
    "  tarn update [--check] [--tag v0.1.0]\n"
    "  tarn config <path|init|show|set|help>\n"
    "  tarn check [flags]\n"
    "  tarn completion bash|zsh|fish\n"
    "  tarn help [config|keys|update]\n"
    "\n"
    "Flags:\n"
    "  --url URL          Komari base URL\n"
    "  --api-key KEY     Komari API key, sent as a Bearer token\n"
    "  --interval 5s     refresh interval\n"
    "  --timeout 10s     HTTP timeout\n"
    "  --sheet           show the boxed sheet layout\n"
    "  --line            show one server block after another\n"
    "  --ascii           use ASCII-only rendering\n"
    "  --no-color        disable ANSI color\n"
    "  --once            fetch once and print a summary\n"
    "  --json            with --once, print the summary as one JSON line\n"
    "  --filter TEXT     show only the servers that match TEXT\n"
    "  --sort KEY        sort by server, name, status, cpu, ram, disk, net, uptime, expiry\n"
    "  --sort-reverse    reverse the sort order\n"
    "  --mouse           use the mouse in the dashboard\n"
    "  --config PATH     config file path\n"
    "  --ca-file PATH    trust the certificate authorities in this PEM file\n"
    "  --header 'N: V'   add a header to every request to the site (repeatable)\n"
    "\n"
    "Examples:\n"
    "  tarn\n"
    "  tarn --sheet\n"
    "  tarn --line --ascii --no-color\n"
    "  tarn --once --json\n"
    "  tarn check --offline-critical 2 --disk-warning 90\n"
    "  tarn version\n"
    "  tarn update --check\n"
    "  tarn config init\n"
    "  tarn config set api-key your_api_key\n"
    "  tarn help keys\n";

// Expected standard output of `tarn help keys`. The topic has to be spelled in lower case: the row
// with "Keys" expects an unknown-topic error and nothing on standard output.
const std::string kKeysHelp =
    "tarn keys\n"
    "\n"
    "List layer:\n"
    "  Up/k, Down/j       select server\n"
    "  PgUp, PgDn         jump faster\n"
    "  Enter/o            open selected server detail\n"
    "  m                  switch line/sheet mode\n"
    "  r                  refresh now\n"
    "  d                  open or reload selected server detail data\n"
    "  a                  toggle ASCII compatibility mode\n"
    "  q, Ctrl-C          quit\n"
    "  Home/g, End/G      first or last server\n"
    "  /                  filter servers (Enter keeps, Esc clears)\n"
    "  s, S               next sort key, reverse the order\n"
    "  ?, F1              show these keys\n"
    "  mouse              click selects or opens, wheel moves (--mouse)\n"
    "\n"
    "Detail layer:\n"
    "  Esc, b, q          return to list layer\n"
    "  h/l, 1-5, Tab      switch detail tabs\n"
    "  [, ]               switch time window\n"
    "  Up/k, Down/j       scroll one card\n"
    "  PgUp, PgDn         scroll faster\n"
    "  Home/g, End/G      top or bottom\n"
    "  ?, F1              show these keys\n"
    "  mouse              click a tab, wheel scrolls (--mouse)\n";

// Builds the expected `tarn config` help around the settings path that the run should resolve.
// Rows pass kDefaultPath, or plain "<home>" when TARN_CONFIG is "~". With an empty HOME they pass
// "<user-config-dir>/tarn/config.json", and there the angle brackets are literal text that the
// program prints, since the test substitutes "<home>" alone.
std::string configHelp(const std::string& path) {
  // Adjacent literals are joined before any + is applied, so the first + adds a std::string to one
  // long literal. The words <key> and <value> further down are part of the output and stay as they
  // are.
  return "tarn config - persistent settings\n"
         "\n"
         "Default path:\n"
         "  " +
         path +
         "\n"
         "\n"
         "Commands:\n"
         "  tarn config path\n"
         "  tarn config init [--force]\n"
         "  tarn config show\n"
         "  tarn config set <key> <value>\n"
         "  tarn config help\n"
         "\n"
         "Keys:\n"
         "  url       Komari base URL\n"
         "  api-key   Komari API key\n"
         "  interval  refresh interval, for example 5s\n"
         "  timeout   HTTP timeout, for example 10s\n"
         "  mode      sheet or line\n"
         "  ascii     true or false\n"
         "  no-color  true or false\n"
         "  filter    the servers to show at start, for example is:offline\n"
         "  sort      server, name, status, cpu, ram, disk, net, uptime or expiry\n"
         "  sort-reverse  true or false\n"
         "  mouse     true or false\n"
         "  ca-file   PEM file of certificate authorities to trust\n"
         "  headers   extra request headers, a JSON object such as {\"X-Token\":\"...\"}\n"
         "\n"
         "Precedence:\n"
         "  defaults < config file < environment variables < command-line flags\n";
}

// Takes the default API URL from the same constant in tarn::cli that the build defines, so the
// expectation follows a changed URL while the wording around it stays fixed here.
std::string updateHelp() {
  // The s suffix on the last piece applies to the whole run of joined literals and makes it a
  // std::string. Without it the + below would have a plain character array on its left, which
  // cannot be added to another C string.
  return "tarn update - update tarn from Gitea Releases\n"
         "\n"
         "Usage:\n"
         "  tarn update [flags]\n"
         "\n"
         "Flags:\n"
         "  --check          check for an update without installing it\n"
         "  --tag TAG        install a specific release tag, for example v0.1.0\n"
         "  --api-url URL    Gitea repository API URL\n"
         "  --timeout 60s    HTTP timeout\n"
         "  --ca-file PATH   trust the certificate authorities in this PEM file\n"
         "\n"
         "Default API URL:\n"
         "  "s +
         tarn::cli::kDefaultUpdateAPIURL +
         "\n"
         "\n"
         "Examples:\n"
         "  tarn update --check\n"
         "  tarn update\n"
         "  tarn update --tag v0.1.0\n"
         "\n"
         "Private repositories:\n"
         "  TARN_UPDATE_TOKEN=your_token tarn update\n";
}

// The file that `config init` writes, and also what `config show` prints below its first line when
// nothing is set. Settings such as api_key, sort, ca_file and headers are absent until they have a
// value. Rows derive variants by replacing exact fragments, for example "no_color": false plus its
// newline to append a sort key, so a change of spacing or order here must be carried into those
// fragments.
const std::string kDefaultFile =
    "{\n"
    "  \"url\": \"\",\n"
    "  \"interval\": \"5s\",\n"
    "  \"timeout\": \"10s\",\n"
    "  \"mode\": \"sheet\",\n"
    "  \"ascii\": false,\n"
    "  \"no_color\": false\n"
    "}\n";

// A settings file that differs from the defaults in url, api_key, mode and ascii, so a row can
// tell whether `config init` replaced it or left it alone. The word secret occurs once, as the
// key's value. Replacing it therefore gives both the masked output of `config show` and the file
// expected after `config set api-key k2`.
const std::string kKeyFile =
    "{\n"
    "  \"url\": \"https://k.example.com\",\n"
    "  \"api_key\": \"secret\",\n"
    "  \"interval\": \"5s\",\n"
    "  \"timeout\": \"10s\",\n"
    "  \"mode\": \"line\",\n"
    "  \"ascii\": true,\n"
    "  \"no_color\": false\n"
    "}\n";

// The settings of a site behind a proxy: a CA bundle and two headers.
const std::string kProxiedFile =
    "{\n"
    "  \"url\": \"https://p.example.com\",\n"
    "  \"interval\": \"5s\",\n"
    "  \"timeout\": \"10s\",\n"
    "  \"mode\": \"sheet\",\n"
    "  \"ascii\": false,\n"
    "  \"no_color\": false,\n"
    "  \"ca_file\": \"/etc/ca.pem\",\n"
    "  \"headers\": {\n"
    "    \"CF-Access-Client-Id\": \"secret-id\",\n"
    "    \"CF-Access-Client-Secret\": \"secret-value\"\n"
    "  }\n"
    "}\n";

// The same without headers.
const std::string kCAOnlyFile =
    "{\n"
    "  \"url\": \"https://p.example.com\",\n"
    "  \"interval\": \"5s\",\n"
    "  \"timeout\": \"10s\",\n"
    "  \"mode\": \"sheet\",\n"
    "  \"ascii\": false,\n"
    "  \"no_color\": false,\n"
    "  \"ca_file\": \"/etc/ca.pem\"\n"
    "}\n";

// <home> stands for the row's temporary directory, whose name is not known until the row runs. It
// is filled in for the expected standard output and standard error alone; arguments, variables,
// file contents and the contents expected afterwards are used as written.
const std::string kDefaultPath = "<home>/.config/tarn/config.json";
// Expected when neither the file, the environment nor the flags give a URL that is more than
// blanks. Several rows also use it as proof of how far a run got: with `-config x.json` it shows
// that the URL in x.json was not used, and in the row with NO_COLOR and TARN_ASCII it shows that
// those values were accepted.
const std::string kURLNotSet =
    "tarn: Komari URL is not set. Run `tarn config set url https://komari.example.com` or pass "
    "`--url https://komari.example.com`\n";

// Works on its own copy of `s`, from left to right, and returns it unchanged when `from` does not
// occur. `from` must not be empty: an empty string is found at every position, so the loop would
// not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // Stepping over the inserted text keeps it from being searched again, which matters when `to`
  // contains `from`. Replacing "a" by "aa" in "aba" gives "aaba" with p at 2, then "aabaa" with p
  // at 5, where the search ends; without the step the first "a" would be replaced forever.
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) {
    // The rest of the string shifts by the difference in length, so p is counted in the new string
    // and not in the original one.
    s.replace(p, from.size(), to);
  }
  return s;
}

// A loopback port that nothing listens on: bound once, then released.
int closedPort() {
  // The socket is bound but not put into the listening state, so a connection to its port is
  // refused instead of waiting for an answer.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel to pick a free port, so the test depends on no fixed number being
  // unused.
  addr.sin_port = 0;
  // Goes in as the room available in addr and comes back as the size of the address that
  // getsockname stored.
  socklen_t len = sizeof addr;
  // The order matters: bind makes the kernel choose the port, and getsockname then overwrites addr
  // with the address that holds it. Because of the ||, getsockname is skipped when bind fails, and
  // either failure leads to the fallback port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return 9;  // the discard port; not served on test machines
  }
  ::close(fd);
  // The port is stored in network byte order and must be turned round before it is printed in a
  // URL. On a little-endian machine port 8080 (0x1F90) would otherwise read as 36895 (0x901F).
  return ntohs(addr.sin_port);
}

// Runs the binary in `dir` with exactly `env`, standard input from /dev/null,
// and returns what it wrote and its exit status. Gives up after 60 seconds.
ChildResult runTarn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& dir) {
  // The program comes first because runChild uses argv[0] both as the path to start and as the
  // child's own name. posix_spawn does not search PATH, so this has to be a path and not a bare
  // command name.
  std::vector<std::string> argv{TARN_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // Naming only `dir` leaves the other options at their defaults: both output streams are
  // collected and the limit stays at 60 seconds. A run over the limit, or a program that cannot be
  // started, arrives here as an exception and not as a result.
  return runChild(argv, env, {.dir = dir});
}

// One run of the binary and all that is expected of it. The table fills rows by position, so a new
// field belongs at the end with a default value; anywhere else it would shift the values of the
// existing rows.
struct Row {
  // Added to each failure message, since all the rows share one test and the line number of a
  // failed check does not tell them apart.
  const char* name;
  // The arguments after the program's name, which runTarn puts in front. An empty list is a run
  // with no arguments, which tries to open the dashboard.
  std::vector<std::string> args;
  std::map<std::string, std::string> env;    // beside HOME and PATH
  std::map<std::string, std::string> files;  // written under HOME before the run
  // Complete expected standard output. A row that expects an error leaves it empty, which checks
  // that nothing leaked onto this stream.
  std::string out;
  std::string err;
  // The table uses 0 for success, 2 for a flag the parser rejects and 1 for other errors. A crash
  // shows up as 128 plus the signal number, for example 139 for signal 11, so it cannot pass as
  // one of these.
  int status;
  // Files under HOME after the run; an empty optional means it must not exist.
  std::map<std::string, std::optional<std::string>> after = {};
  // For messages that end in text from the network or the operating system, which differs between
  // machines. The rest is still held to a single line.
  bool errPrefixOnly = false;  // `err` is only the start of standard error
};

// Checks the whole command line with one table. Rows are independent: each gets a new home
// directory and a complete environment of its own, so they can be added, removed or reordered
// freely.
TEST(Cli, CommandLine) {
  // Built from the constants of the build under test, so a new version number or commit needs no
  // change here. The text after "built:" is padded with two spaces to line up with "commit:".
  const std::string version = "tarn "s + tarn::cli::kVersion + "\ncommit: " + tarn::cli::kCommit +
                              "\nbuilt:  " + tarn::cli::kDate + "\n";
  // The default settings file relative to HOME, used as a key in `files` and `after`. It names the
  // same file as kDefaultPath, which is the form the program prints.
  const std::string cfg = ".config/tarn/config.json";
  // Chosen once and shared by the rows that must get past the settings and then fail to connect.
  const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
  // Valid JSON whose url has the wrong type, so loading it fails with a decoding error. That makes
  // it a probe for whether a command reads the settings: `--help` succeeds beside this file, while
  // `-help` reports the error.
  const std::string broken = "{\"url\": 5}";
  const std::string brokenErr =
      "tarn: parse config <home>/.config/tarn/config.json: cannot decode number into config "
      "field url of type string\n";
  // Stands for a stream that must stay empty; it keeps the two output columns of the table
  // readable.
  const std::string none;
  // Two lines are expected, the error and then a hint. They apply to commands that need the
  // settings folder itself when HOME is empty and XDG_CONFIG_HOME is not set; `config show` falls
  // back to the defaults instead.
  const std::string kNoFolder =
      "tarn: find user config directory: neither $XDG_CONFIG_HOME nor $HOME are defined\n"
      "tarn: hint: name a settings file with --config PATH or TARN_CONFIG\n";
  // What `tarn help` prints. The "help" row holds its exact lines; the rows
  // that show the usage after an error or for a help flag compare with this.
  const std::string usage = runTarn({"help"}, {}, fs::temp_directory_path().string()).out;
  // The usage text comes from the program itself, so an empty one would let rows such as "-h" pass
  // on no output at all. The run above has an empty environment, which means help has to work
  // without HOME or PATH.
  ASSERT_FALSE(usage.empty());

  // clang-format off
  const std::vector<Row> rows = {
      // Version and help texts.
      {"version", {"version"}, {}, {}, version, none, 0},
      {"--version", {"--version"}, {}, {}, version, none, 0},
      {"-v ignores the rest", {"-v", "extra"}, {}, {}, version, none, 0},
      {"help", {"help"}, {}, {}, kHelp, none, 0},
      {"help keys", {"help", "keys"}, {}, {}, kKeysHelp, none, 0},
      {"help config", {"help", "config"}, {}, {}, configHelp(kDefaultPath), none, 0},
      {"help update", {"help", "update"}, {}, {}, updateHelp(), none, 0},
      {"help with two topics", {"help", "keys", "extra"}, {}, {}, none,
       "tarn: usage: tarn help [config|keys|update]\n", 1},
      {"help topic is case-sensitive", {"help", "Keys"}, {}, {}, none,
       "tarn: unknown help topic \"Keys\"\n", 1},
      {"-h is the help command", {"-h"}, {}, {}, usage, none, 0},
      {"-h takes a topic", {"-h", "extra"}, {}, {}, none, "tarn: unknown help topic \"extra\"\n",
       1},
      {"--help skips broken settings", {"--help"}, {}, {{cfg, broken}}, usage, none, 0},
      {"-help among the flags", {"-help"}, {}, {}, usage, none, 0},
      {"--h after other flags", {"--once", "--h"}, {}, {}, usage, none, 0},
      {"-help loads the settings first", {"-help"}, {}, {{cfg, broken}}, none, brokenErr, 1},

      // Dispatch.
      {"unknown command", {"foo"}, {}, {}, none, "tarn: unknown command \"foo\"\n\n" + usage, 1},
      {"unknown command quoted", {"b\x01r"}, {}, {}, none,
       "tarn: unknown command \"b\\x01r\"\n\n" + usage, 1},
      {"lone dash is a leftover", {"-"}, {}, {}, none,
       "tarn: unexpected argument \"-\"\n\n" + usage, 1},
      {"empty word is a leftover", {""}, {}, {}, none,
       "tarn: unexpected argument \"\"\n\n" + usage, 1},
      {"leftover after flags", {"--once", "extra"}, {}, {}, none,
       "tarn: unexpected argument \"extra\"\n\n" + usage, 1},
      {"leftover after --", {"--", "--once"}, {}, {}, none,
       "tarn: unexpected argument \"--once\"\n\n" + usage, 1},

      // Flag syntax errors: the parser's line, then the help, on standard error.
      {"unknown flag", {"--bogus"}, {}, {}, none,
       "flag provided but not defined: -bogus\n" + usage, 2},
      {"missing value", {"--url"}, {}, {}, none, "flag needs an argument: -url\n" + usage, 2},
      {"bad duration", {"--interval", "abc"}, {}, {}, none,
       "invalid value \"abc\" for flag -interval: parse error\n" + usage, 2},
      {"bad boolean", {"--once=maybe"}, {}, {}, none,
       "invalid boolean value \"maybe\" for -once: parse error\n" + usage, 2},
      {"--config without value", {"--config"}, {}, {}, none,
       "flag needs an argument: -config\n" + usage, 2},

      // Settings resolution before the flags.
      {"blank URL", {}, {}, {}, none, kURLNotSet, 1},
      {"URL of blanks", {"--url", "  "}, {}, {}, none, kURLNotSet, 1},
      {"blank TARN_URL ignored, file URL blank", {}, {{"TARN_URL", " \t"}}, {}, none, kURLNotSet,
       1},
      {"broken settings file", {"--once"}, {}, {{cfg, broken}}, none, brokenErr, 1},
      {"bad mode in the file", {}, {}, {{cfg, R"({"mode":"Line"})"}}, none,
       "tarn: invalid config mode \"Line\": use sheet or line\n", 1},
      // A bad value in the environment names the variable, not the file.
      {"TARN_INTERVAL wins over a good flag", {"--interval", "5s"}, {{"TARN_INTERVAL", "abc"}}, {},
       none, "tarn: invalid TARN_INTERVAL \"abc\"\n", 1},
      {"TARN_TIMEOUT checked", {}, {{"TARN_TIMEOUT", "0s"}}, {}, none,
       "tarn: invalid TARN_TIMEOUT \"0s\"\n", 1},
      {"TARN_MODE checked", {}, {{"TARN_MODE", "table"}}, {}, none,
       "tarn: invalid TARN_MODE \"table\": use sheet or line\n", 1},
      {"the file is checked before the environment", {}, {{"TARN_MODE", "table"}},
       {{cfg, R"({"interval":"-1s"})"}}, none, "tarn: invalid config interval \"-1s\"\n", 1},
      {"a good variable mends a bad file value no more than a flag does", {},
       {{"TARN_INTERVAL", "5s"}}, {{cfg, R"({"interval":"0s"})"}}, none,
       "tarn: invalid config interval \"0s\"\n", 1},
      {"false-like flags are no error", {},
       {{"TARN_ASCII", "false"}, {"NO_COLOR", "1"}, {"TARN_NO_COLOR", "True"}},
       {{cfg, R"({"ascii":true})"}}, none, kURLNotSet, 1},
      {"layout conflict", {"--line", "--sheet", "--url", url}, {}, {}, none,
       "tarn: --line and --sheet cannot be used together\n", 1},
      {"layout conflict despite settings", {"-line", "-sheet"}, {},
       {{cfg, R"({"mode":"line","url":"https://k.example.com"})"}}, none,
       "tarn: --line and --sheet cannot be used together\n", 1},
      {"layout conflict before URL check", {"--line", "--sheet"}, {}, {}, none,
       "tarn: --line and --sheet cannot be used together\n", 1},
      {"file URL reaches the client", {"--once", "--timeout", "1s"}, {},
       {{cfg, "{\"url\":\"" + url + "\"}"}}, none, "tarn: ", 1, {}, true},
      {"closed port", {"--once", "--timeout", "1s", "--url", url}, {}, {}, none, "tarn: ", 1, {},
       true},
      {"dashboard without a terminal", {"--url", url, "--interval", "0"}, {}, {}, none, "tarn: ",
       1, {}, true},

      // The settings-path argument.
      {"--config separate", {"--config", "a.json", "config", "path"}, {}, {}, "a.json\n", none, 0},
      {"later --config wins", {"--config", "a.json", "--config=b.json", "config", "path"}, {}, {},
       "b.json\n", none, 0},
      {"--config= leaves the default", {"--config=", "config", "path"}, {}, {},
       kDefaultPath + "\n", none, 0},
      {"--config before the subcommand", {"--config", "x.json", "config", "show"}, {},
       {{"x.json", R"({"mode":"line"})"}},
       "x.json\n" + replaceAll(kDefaultFile, "\"sheet\"", "\"line\""), none, 0},
      {"--config after the subcommand", {"config", "show", "--config", "x.json"}, {},
       {{"x.json", R"({"url":"https://x.example.com"})"}},
       "x.json\n" + replaceAll(kDefaultFile, "\"url\": \"\"", "\"url\": \"https://x.example.com\""),
       none, 0},
      {"-config has no effect", {"-config", "x.json"}, {},
       {{"x.json", R"({"url":"https://x.example.com"})"}}, none, kURLNotSet, 1},
      {"--config selects the file", {"--config", "bad.json"}, {}, {{"bad.json", "[]"}}, none,
       "tarn: parse config bad.json: cannot decode array into the config record\n", 1},
      {"control characters in messages cleaned", {"--config", "\x1b[31m.json"}, {},
       {{"\x1b[31m.json", "[]"}}, none,
       "tarn: parse config ?[31m.json: cannot decode array into the config record\n", 1},
      {"TARN_CONFIG with tilde", {"config", "path"}, {{"TARN_CONFIG", "~/t/c.json"}}, {},
       "<home>/t/c.json\n", none, 0},
      {"TARN_CONFIG trimmed", {"config", "path"}, {{"TARN_CONFIG", "  /etc/c.json "}}, {},
       "/etc/c.json\n", none, 0},

      // config
      {"config alone", {"config"}, {}, {}, configHelp(kDefaultPath), none, 0},
      {"config help extra", {"config", "help", "extra"}, {}, {}, configHelp(kDefaultPath), none,
       0},
      {"config help follows TARN_CONFIG", {"config", "help"}, {{"TARN_CONFIG", "~"}}, {},
       configHelp("<home>"), none, 0},
      {"config help without a home", {"config", "help"}, {{"HOME", ""}}, {},
       configHelp("<user-config-dir>/tarn/config.json"), none, 0},
      // Without a home (a service's environment) the commands that read the
      // settings run on the defaults; the ones that need the folder say so.
      {"config path without a home", {"config", "path"}, {{"HOME", ""}}, {}, none, kNoFolder, 1},
      {"config init without a home", {"config", "init"}, {{"HOME", ""}}, {}, none, kNoFolder, 1},
      {"config set without a home", {"config", "set", "url", "x"}, {{"HOME", ""}}, {}, none,
       kNoFolder, 1},
      {"config show without a home", {"config", "show"}, {{"HOME", ""}}, {},
       "no settings file (find user config directory: neither $XDG_CONFIG_HOME nor $HOME are "
       "defined)\n" + kDefaultFile, none, 0},
      {"--once without a home reaches the client", {"--once", "--timeout", "1s", "--url", url},
       {{"HOME", ""}}, {}, none, "tarn: common:getNodes: ", 1, {}, true},
      {"a named file that cannot be read is an error without a home too", {"--once", "--url", url},
       {{"HOME", ""}, {"TARN_CONFIG", "/"}}, {}, none, "tarn: read config /: ", 1, {}, true},
      {"tilde without a home", {"config", "show"}, {{"HOME", ""}, {"TARN_CONFIG", "~/c.json"}}, {},
       none, "tarn: find home directory: $HOME is not defined\n", 1},
      {"config path", {"config", "path", "extra"}, {}, {}, kDefaultPath + "\n", none, 0},
      {"config path with XDG", {"config", "path"}, {{"XDG_CONFIG_HOME", "/xdg"}}, {},
       "/xdg/tarn/config.json\n", none, 0},
      {"unknown config command", {"config", "bogus"}, {}, {}, none,
       "tarn: unknown config command \"bogus\"\n", 1},
      {"config init", {"config", "init"}, {}, {}, kDefaultPath + "\n", none, 0,
       {{cfg, kDefaultFile}}},
      {"config init ignores extra", {"config", "init", "extra"}, {}, {}, kDefaultPath + "\n", none,
       0, {{cfg, kDefaultFile}}},
      {"config init on existing file", {"config", "init"}, {}, {{cfg, kKeyFile}}, none,
       "tarn: config already exists: " + kDefaultPath + " (use --force to overwrite)\n", 1,
       {{cfg, kKeyFile}}},
      {"config init --force", {"config", "init", "--force"}, {}, {{cfg, kKeyFile}},
       kDefaultPath + "\n", none, 0, {{cfg, kDefaultFile}}},
      {"config init -force=false", {"config", "init", "-force=false"}, {}, {{cfg, kKeyFile}}, none,
       "tarn: config already exists: " + kDefaultPath + " (use --force to overwrite)\n", 1},
      {"config init -h", {"config", "init", "-h"}, {}, {},
       "Usage of tarn config init:\n  -force\n    \toverwrite existing config\n", none, 0,
       {{cfg, std::nullopt}}},
      {"config init bad flag", {"config", "init", "--forse"}, {}, {}, none,
       "flag provided but not defined: -forse\n"
       "Usage of tarn config init:\n  -force\n    \toverwrite existing config\n",
       2, {{cfg, std::nullopt}}},
      {"config show defaults", {"config", "show"}, {}, {}, kDefaultPath + "\n" + kDefaultFile, none,
       0, {{cfg, std::nullopt}}},
      {"config show masks the key", {"config", "show"}, {}, {{cfg, kKeyFile}},
       kDefaultPath + "\n" + replaceAll(kKeyFile, "secret", "********"), none, 0},
      {"config show masks the URL's password", {"config", "show"}, {},
       {{cfg, replaceAll(kKeyFile, "https://k.", "https://ops:pa55@k.")}},
       kDefaultPath + "\n" +
           replaceAll(replaceAll(kKeyFile, "https://k.", "https://ops:xxxxx@k."), "secret",
                      "********"),
       none, 0},
      {"config show masks header values", {"config", "show"}, {}, {{cfg, kProxiedFile}},
       kDefaultPath + "\n" + replaceAll(replaceAll(kProxiedFile, "secret-id", "********"),
                                        "secret-value", "********"), none, 0},
      {"config set headers", {"config", "set", "headers",
       R"({"CF-Access-Client-Secret":"secret-value","CF-Access-Client-Id":"secret-id"})"},
       {}, {{cfg, kCAOnlyFile}}, kDefaultPath + "\n", none, 0, {{cfg, kProxiedFile}}},
      {"config show broken", {"config", "show"}, {}, {{cfg, broken}}, none, brokenErr, 1},
      {"config set without value", {"config", "set", "url"}, {}, {}, none,
       "tarn: usage: tarn config set <key> <value>\n", 1},
      {"config set with two values", {"config", "set", "url", "a", "b"}, {}, {}, none,
       "tarn: usage: tarn config set <key> <value>\n", 1, {{cfg, std::nullopt}}},
      {"config set url", {"config", "set", "URL", " https://k.example.com/?a=1&b=2 "}, {}, {},
       kDefaultPath + "\n", none, 0,
       {{cfg, replaceAll(kDefaultFile, "\"url\": \"\"",
                         "\"url\": \"https://k.example.com/?a=1\\u0026b=2\"")}}},
      {"config set empty url", {"config", "set", "url", ""}, {}, {{cfg, kKeyFile}},
       kDefaultPath + "\n", none, 0,
       {{cfg, replaceAll(kKeyFile, "https://k.example.com", "")}}},
      {"config set sort", {"config", "set", "sort", "uptime"}, {}, {}, kDefaultPath + "\n", none,
       0,
       {{cfg, replaceAll(kDefaultFile, "\"no_color\": false\n",
                         "\"no_color\": false,\n  \"sort\": \"uptime\"\n")}}},
      {"config set unknown sort", {"config", "set", "sort", "load"}, {}, {}, none,
       "tarn: invalid config sort \"load\": use server, name, status, cpu, ram, disk, net, uptime, "
       "expiry\n",
       1, {{cfg, std::nullopt}}},
      {"config set api-key", {"config", "set", "api-key", "k2"}, {}, {{cfg, kKeyFile}},
       kDefaultPath + "\n", none, 0, {{cfg, replaceAll(kKeyFile, "secret", "k2")}}},
      {"config set interval back to default", {"config", "set", "interval", ""}, {},
       {{cfg, replaceAll(kDefaultFile, "\"5s\"", "\"1m\"")}}, kDefaultPath + "\n", none, 0,
       {{cfg, kDefaultFile}}},
      {"config set mode Line", {"config", "set", "mode", "Line"}, {}, {}, none,
       "tarn: invalid config mode \"Line\": use sheet or line\n", 1, {{cfg, std::nullopt}}},
      {"config set unknown key", {"config", "set", "colour", "red"}, {}, {}, none,
       "tarn: unknown config key \"colour\"\n", 1},
      {"config set bad bool", {"config", "set", "no-color", "maybe"}, {}, {}, none,
       "tarn: invalid bool \"maybe\"\n", 1},
      {"config set on a broken file", {"config", "set", "url", "x"}, {}, {{cfg, broken}}, none,
       brokenErr, 1, {{cfg, broken}}},
  };
  // clang-format on

  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  // The checks below are EXPECT ones, so a failing row is reported and the next still runs.
  // Failing to create the directory stops the whole test, as nothing after it would mean anything.
  for (const Row& row : rows) {
    // mkdtemp needs the six X characters at the very end and replaces them in place, so this must
    // be a writable string and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "tarn-cli-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    // Copied only after mkdtemp has filled in the real name. From here on it is the child's HOME,
    // its working directory and the text that takes the place of <home>.
    const std::string home = tmpl;
    const auto sub = [&](const std::string& s) { return replaceAll(s, "<home>", home); };

    // Names are relative to the home directory, which is also where the child starts. A file
    // called "x.json" is therefore the one that `--config x.json` opens, while the default
    // settings file lies two folders down and needs them created first.
    for (const auto& [name, content] : row.files) {
      const fs::path p = fs::path(home) / name;
      fs::create_directories(p.parent_path());
      // The temporary stream is closed at the end of this statement, so the content is written out
      // before the child starts. Binary mode keeps the bytes as the row gives them.
      std::ofstream(p, std::ios::binary) << content;
    }
    // A row may replace HOME; an empty value stands for an unknown home.
    std::vector<std::string> env = {"PATH=" + path};
    // Adding HOME only when the row has none keeps the name from appearing twice, in which case
    // the value the child sees would depend on how it searches the list.
    if (!row.env.contains("HOME")) env.push_back("HOME=" + home);
    // An empty value gives an entry such as "HOME=", a variable that is set but empty, not one
    // that is missing. The list is all the child receives, so a TARN_ or XDG_ variable of the
    // person running the tests has no effect.
    for (const auto& [k, v] : row.env) env.push_back(k + "=" + v);

    // Starting in the home directory makes relative settings paths resolve there and keeps files
    // written to such paths inside the directory that is removed below.
    const ChildResult got = runTarn(row.args, env, home);
    EXPECT_EQ(got.status, row.status) << row.name;
    EXPECT_EQ(got.out, sub(row.out)) << row.name;
    if (row.errPrefixOnly) {
      // Accepts exactly one line with the expected start: the first newline must also be the last
      // character. "tarn: a\n" has it at 7 of 8 characters and passes; "tarn: a\nb\n" has its
      // first at 7 of 10 and fails. Empty output is turned down by the prefix check, before size()
      // - 1 could wrap round and equal the "not found" value.
      EXPECT_TRUE(got.err.starts_with(sub(row.err)) && got.err.ends_with("\n") &&
                  got.err.find('\n') == got.err.size() - 1)
          << row.name << ": " << got.err;
    } else {
      // The whole stream is compared, so a successful run that prints a stray warning fails as
      // well.
      EXPECT_EQ(got.err, sub(row.err)) << row.name;
    }
    // Files are checked after the child has ended. Those a row does not list are not looked at, so
    // a command that must leave the settings alone has to name them here.
    for (const auto& [name, want] : row.after) {
      const std::string p = home + "/" + name;
      // Tests whether the optional holds a value, not whether the text is empty: an empty string
      // would mean that the file must exist with no content.
      if (want) {
        EXPECT_EQ(readFile(p), *want) << row.name << ": " << name;
        struct stat st {};
        // Only a file the program created itself is checked for its mode. One that the row wrote
        // beforehand got its permissions from this test's umask, which says nothing about the
        // program.
        if (!row.files.contains(name) && ::stat(p.c_str(), &st) == 0) {
          // The mask drops the file type bits and leaves the permissions: 0100600 becomes 0600 and
          // passes, 0100644 becomes 0644 and fails. The settings can hold an API key, so only the
          // owner may read them.
          EXPECT_EQ(st.st_mode & 0777U, 0600U) << row.name << ": " << name;
        }
      } else {
        // Shows that a command which was refused, or which only displays something, did not create
        // the file as a side effect. `config set mode Line` and `config show` on the defaults are
        // such cases.
        EXPECT_FALSE(fs::exists(p)) << row.name << ": " << name;
      }
    }
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, so a directory that
    // cannot be removed does not end the test before the remaining rows have run.
    fs::remove_all(home, ec);
  }
}

}  // namespace
