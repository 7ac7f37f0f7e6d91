#include "tarn/cli.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "base/context.hpp"
#include "base/native.hpp"
#include "base/text.hpp"
#include "komari/client.hpp"
#include "komari/node_view.hpp"
#include "net/url.hpp"
#include "tarn/check.hpp"
#include "tarn/command_table.hpp"
#include "tarn/commands.hpp"
#include "tarn/flag_table.hpp"
#include "tarn/flags.hpp"
#include "tarn/json_report.hpp"
#include "tarn/output.hpp"
#include "tarn/summary.hpp"
#include "tui/loop.hpp"

namespace tarn::cli {
namespace {

// The example address of the URL-not-set message, on a reserved domain.
constexpr std::string_view kExampleURL = "https://komari.example.com";

std::string env(const char* name) {
  return base::getEnv(name).value_or(std::string());
}

// Exactly the spellings that switch a flag on; anything else, including
// mixed case and surrounding blanks, leaves it alone.
bool trueLike(std::string_view v) {
  return v == "1" || v == "ON" || v == "on" || v == "YES" || v == "yes" || v == "TRUE" ||
         v == "true";
}

}  // namespace

// The path without a subcommand: settings, flags, then the one-shot summary
// or the dashboard.
int runDashboard(const Invocation& in, std::span<const std::string> args) {
  // Settings are resolved, and bad values rejected, before any flag is read.
  const auto settings = resolveSettings(in.settingsFile);
  if (!settings) return fatal(settings.error());
  const config::Config& cfg = settings->cfg;

  Flags f;
  FlagSet flags = flagParser(Parser::dashboard, f, cfg);
  flags.setUsage(printHelp);
  if (const ParseOutcome outcome = flags.parse(args); outcome != ParseOutcome::ok) {
    return exitStatus(outcome);
  }
  if (!flags.args().empty()) {
    return usageError(base::Error("unexpected argument " + base::quote(flags.args().front())));
  }

  tui::state::Mode mode = cfg.Mode == "line" ? tui::state::Mode::line : tui::state::Mode::sheet;
  if (f.line && f.sheet) return fatal(base::Error("--line and --sheet cannot be used together"));
  if (f.sheet) {
    mode = tui::state::Mode::sheet;
  } else if (f.line) {
    mode = tui::state::Mode::line;
  }

  if (f.json && !f.once) return fatal(base::Error("--json needs --once"));
  // A dumb terminal would show the dashboard's escapes as text; the
  // summary is what it can show.
  if (!f.once && env("TERM") == "dumb") {
    base::Error err("the dashboard needs a terminal that understands ANSI escapes, and TERM is "
                    "\"dumb\"");
    err.hint = "tarn --once prints a plain-text summary instead";
    return fatal(err);
  }

  const auto view = viewOptions(f.filter, f.sort, f.sortReverse);
  if (!view) return usageError(view.error());

  const auto access = siteAccess(cfg, f.caFile, f.headers);
  if (!access) return fatal(access.error());
  auto client = newClient(f.url, f.apiKey, f.timeout, *access);
  if (!client) return fatal(client.error());

  if (f.once) {
    warnKeyOverPlainHTTP(*client);
    auto fetched = fetchOnce(*client, f.timeout);
    if (!fetched) return fatal(fetched.error());
    // Only the servers the view shows, in its order; the counts stay the whole site's.
    const komari::Snapshot snap = komari::applyView(std::move(*fetched), *view);
    const base::Status written = f.json ? writeText(stdout, jsonReport(snap)) : printSummary(snap);
    return finish(written);
  }

  // The dashboard joins its fetch threads before Run returns, so the client
  // they share may end with this scope.
  tui::state::App app;
  app.client = &*client;
  // The flag's default carries the settings file's or the environment's
  // interval, so one rule covers all three.
  app.refreshInterval = config::refreshInterval(f.interval);
  app.style.ASCII = f.ascii;
  app.style.NoColor = f.noColor;
  app.mode = mode;
  app.loading = true;
  app.filter = f.filter;
  app.sort = view->sort;
  app.sortReverse = view->reverse;
  app.mouse = f.mouse;
  app.keyOverHTTP = client->KeyOverPlainHTTP();
  const base::Status ran = tui::Run(app, base::Context::background());
  if (!ran) {
    if (ran.error().kind == base::ErrorKind::canceled) return 0;
    return fatal(ran.error());
  }
  return 0;
}

base::Result<Settings> resolveSettings(const std::string& settingsFile) {
  const config::LoadResult loaded = config::Load(settingsFile);
  if (!loaded.status) return base::fail(loaded.status.error());
  if (auto s = checkEnv(); !s) return base::fail(s.error());
  Settings out;
  out.cfg = applyEnv(loaded.config).WithDefaults();
  out.path = loaded.path;
  if (auto s = out.cfg.Validate(); !s) return base::fail(s.error());
  if (auto s = checkSortSetting(out.cfg); !s) return base::fail(s.error());
  const auto interval = out.cfg.IntervalDuration();
  if (!interval) return base::fail(interval.error());
  const auto timeout = out.cfg.TimeoutDuration();
  if (!timeout) return base::fail(timeout.error());
  out.interval = *interval;
  out.timeout = *timeout;
  return out;
}

base::Status checkSortSetting(const config::Config& cfg) {
  if (base::trimSpace(cfg.Sort).empty() || komari::sortKeyNamed(cfg.Sort)) return {};
  return base::fail("invalid config sort " + base::quote(cfg.Sort) + ": use " +
                    komari::sortKeyList());
}

base::Result<SiteAccess> siteAccess(const config::Config& cfg, const std::string& caFile,
                                    const std::vector<std::string>& headerFlags) {
  SiteAccess out;
  out.caFile = caFile;
  const auto put = [&](std::string name, std::string value) {
    for (auto& [n, v] : out.headers) {
      if (base::toLowerAscii(n) == base::toLowerAscii(name)) {
        v = std::move(value);
        return;
      }
    }
    out.headers.emplace_back(std::move(name), std::move(value));
  };
  for (const auto& [name, value] : cfg.Headers) put(name, value);
  // Where each line came from, and the line.
  std::vector<std::pair<std::string, std::string>> lines;
  if (std::string v = env("TARN_HEADER"); !v.empty()) lines.emplace_back("TARN_HEADER", v);
  for (std::size_t i = 0; i < headerFlags.size(); ++i) {
    lines.emplace_back(headerFlags.size() == 1
                           ? std::string("--header")
                           : fmt::format("--header (number {} of {})", i + 1, headerFlags.size()),
                       headerFlags[i]);
  }
  for (const auto& [from, line] : lines) {
    const auto colon = line.find(':');
    // Without a colon nothing tells the name from the value, so the message
    // quotes none of the line: it is often a credential.
    if (colon == std::string::npos) {
      return base::fail(fmt::format("invalid {}: want \"Name: value\"", from));
    }
    put(std::string(base::trimSpace(std::string_view(line).substr(0, colon))),
        std::string(base::trimSpace(std::string_view(line).substr(colon + 1))));
  }
  return out;
}

base::Result<komari::Client> newClient(const std::string& url, const std::string& apiKey,
                                       base::Duration timeout, const SiteAccess& access) {
  if (base::trimSpace(url).empty()) {
    return base::fail(fmt::format(
        "Komari URL is not set. Run `tarn config set url {0}` or pass `--url {0}`", kExampleURL));
  }
  komari::ClientOptions options;
  options.url = url;
  options.apiKey = apiKey;
  options.timeout = timeout;
  options.caFile = access.caFile;
  options.headers = access.headers;
  return komari::NewClient(options);
}

void warnKeyOverPlainHTTP(const komari::Client& client) {
  if (!client.KeyOverPlainHTTP()) return;
  const auto url = net::parseURL(client.BaseURL());
  const std::string host = url ? url->host : std::string("the server");
  fmt::print(stderr,
             "tarn: warning: the API key goes to {} over plain http, readable by anyone on the "
             "way; use an https:// URL\n",
             base::cleanControl(host));
}

base::Result<komari::Snapshot> fetchOnce(const komari::Client& client, base::Duration timeout) {
  const auto ctx =
      base::Context::withTimeout(base::Context::background(), base::clockDuration(timeout));
  auto snap = client.Snapshot(ctx);
  ctx.cancel();
  return snap;
}

base::Result<komari::ViewOptions> viewOptions(std::string_view filter, std::string_view sort,
                                              bool reverse) {
  komari::ViewOptions view;
  view.filter = komari::NodeFilter(filter);
  view.reverse = reverse;
  if (const std::string_view key = base::trimSpace(sort); !key.empty()) {
    const auto named = komari::sortKeyNamed(key);
    if (!named) {
      return base::fail("unknown sort key " + base::quote(sort) + ": use " +
                        komari::sortKeyList());
    }
    view.sort = *named;
  }
  return view;
}

ConfigArgSplit splitConfigArg(std::span<const std::string> args) {
  ConfigArgSplit out;
  constexpr std::string_view kFlag = "--config";
  constexpr std::string_view kFlagEq = "--config=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == kFlag && i + 1 < args.size()) {
      out.path = args[++i];
    } else if (a.starts_with(kFlagEq)) {
      out.path = a.substr(kFlagEq.size());
    } else {
      out.rest.push_back(a);
    }
  }
  return out;
}

config::Config applyEnv(config::Config cfg) {
  const auto text = [](const char* name, std::string& field) {
    if (std::string v = env(name); !v.empty()) field = std::move(v);
  };
  text("TARN_URL", cfg.URL);
  text("TARN_API_KEY", cfg.APIKey);
  text("TARN_INTERVAL", cfg.Interval);
  text("TARN_TIMEOUT", cfg.Timeout);
  text("TARN_MODE", cfg.Mode);
  text("TARN_FILTER", cfg.Filter);
  text("TARN_SORT", cfg.Sort);
  if (trueLike(env("TARN_SORT_REVERSE"))) cfg.SortReverse = true;
  if (trueLike(env("TARN_MOUSE"))) cfg.Mouse = true;
  text("TARN_CA_FILE", cfg.CAFile);
  if (trueLike(env("TARN_ASCII"))) cfg.ASCII = true;
  if (trueLike(env("NO_COLOR")) || trueLike(env("TARN_NO_COLOR"))) cfg.NoColor = true;
  return cfg;
}

base::Status checkEnv() {
  for (const char* name : {"TARN_INTERVAL", "TARN_TIMEOUT"}) {
    if (const std::string v = env(name); !v.empty()) {
      if (auto d = config::positiveDuration(v, name); !d) return base::fail(d.error());
    }
  }
  if (const std::string v = env("TARN_MODE"); !v.empty()) return config::checkMode(v, "TARN_MODE");
  return {};
}

// Messages can carry text from a server or a file name; control characters in
// them must not reach the terminal.
int fatal(const base::Error& err) {
  std::fflush(stdout);
  fmt::print(stderr, "tarn: {}\n", base::cleanControl(err.message));
  if (!err.hint.empty()) fmt::print(stderr, "tarn: hint: {}\n", base::cleanControl(err.hint));
  return 1;
}

int finish(const base::Status& status) { return status ? 0 : fatal(status.error()); }

int usageError(const base::Error& err) {
  std::fflush(stdout);
  fmt::print(stderr, "tarn: {}\n\n", base::cleanControl(err.message));
  printHelp(stderr);
  return 1;
}

namespace {

// Whether the arguments or the environment carry an API key or a header's
// value: a flag or a settings key named for one, in any of the spellings
// the flags and `tarn config set` take. A word that only looks like one
// costs nothing but the core dump.
bool carriesSecret(std::span<const std::string> args) {
  for (const char* name : {"TARN_API_KEY", "TARN_HEADER"}) {
    if (!env(name).empty()) return true;
  }
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    std::string_view name = arg;
    name.remove_prefix(std::min(name.find_first_not_of('-'), name.size()));
    name = name.substr(0, name.find('='));
    const std::string lower = base::toLowerAscii(base::trimSpace(name));
    return lower == "api-key" || lower == "api_key" || lower == "header" || lower == "headers";
  });
}

// run() without its last resort; `failure` receives the status a failure of
// the command gives.
int runChecked(int argc, char** argv, const base::ClosedStreams& closed, int& failure) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (carriesSecret(args)) base::keepOutOfCoreDumps();

  ConfigArgSplit split = splitConfigArg(args);
  // A failure around the command exits with the command's own status
  // (the check's is UNKNOWN).
  const Command* command = split.rest.empty() ? nullptr : findCommand(split.rest.front());
  failure = (command != nullptr ? *command : commands().front()).failure;
  // Standard output now goes to the null device: whatever the command
  // printed would be lost without a word.
  if (closed.output) {
    fatal(base::Error("standard output is closed"));
    return failure;
  }
  return finishOutput(dispatch(Invocation{.settingsFile = split.path}, split.rest), failure);
}

}  // namespace

int run(int argc, char** argv, const base::ClosedStreams& closed) {
  int failure = 1;
  // What no command turned into an error value of its own. By the time
  // one arrives here the memory that ran out is mostly free again, and
  // the dashboard has given the terminal back.
  try {
    return runChecked(argc, argv, closed, failure);
  } catch (const std::bad_alloc&) {
    fatal(base::outOfMemoryError());
  } catch (const std::exception& e) {
    fatal(base::Error(e.what()));
  }
  return failure;
}

}  // namespace tarn::cli
