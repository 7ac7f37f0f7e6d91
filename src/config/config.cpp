#include "config/config.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/native.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "config/config_dir.hpp"
#include "config/duration.hpp"
#include "config/fs.hpp"
#include "config/settings.hpp"

namespace tarn::config {
base::Result<base::Duration> positiveDuration(std::string_view text, std::string_view what) {
  const auto d = parseDuration(text);
  if (!d || *d <= 0) return base::fail("invalid " + std::string(what) + " " + base::quote(text));
  return *d;
}

base::Status checkMode(std::string_view text, std::string_view what) {
  if (std::find(kModes.begin(), kModes.end(), text) != kModes.end()) return {};
  return base::fail("invalid " + std::string(what) + " " + base::quote(text) + ": use " +
                    base::join(kModes, ", ", " or "));
}

base::Duration refreshInterval(base::Duration requested) {
  if (requested <= 0) return 5 * base::kSecond;
  return std::max(requested, kMinInterval);
}

namespace {

// The text fields that are always written and have a fallback for a blank.
bool filledIn(const Setting& s) {
  return s.always && s.field.text != nullptr && !s.fallback.empty();
}

}  // namespace

Config Defaults() {
  Config c;
  for (const Setting& s : settings()) {
    if (filledIn(s)) c.*s.field.text = s.fallback;
  }
  return c;
}

Config Config::WithDefaults() const {
  Config c = *this;
  for (const Setting& s : settings()) {
    if (filledIn(s) && base::trimSpace(c.*s.field.text).empty()) c.*s.field.text = s.fallback;
  }
  return c;
}

base::Result<base::Duration> Config::IntervalDuration() const {
  return positiveDuration(Interval, "config interval");
}

base::Result<base::Duration> Config::TimeoutDuration() const {
  return positiveDuration(Timeout, "config timeout");
}

base::Status Config::Validate() const {
  for (const Setting& s : settings()) {
    const std::string what = "config " + std::string(s.name);
    if (s.type == SettingType::duration) {
      if (auto d = positiveDuration(this->*s.field.text, what); !d) return base::fail(d.error());
    } else if (s.type == SettingType::mode) {
      if (auto m = checkMode(this->*s.field.text, what); !m) return m;
    }
  }
  return {};
}

base::Result<std::string> expandHome(std::string_view path) {
  if (path != "~" && !path.starts_with("~/")) return std::string(path);
  auto home = userHomeDir();
  if (!home) return base::fail(base::wrap("find home directory", home.error()));
  if (path == "~") return *home;
  return joinPath(*home, path.substr(2));
}

namespace {

// The settings file `named` names, else the one TARN_CONFIG names, trimmed;
// empty when none is named.
std::string namedPath(std::string_view named) {
  const std::string chosen =
      named.empty() ? base::getEnv("TARN_CONFIG").value_or(std::string()) : std::string(named);
  return std::string(base::trimSpace(chosen));
}

}  // namespace

base::Result<std::string> Path(std::string_view named) {
  if (const std::string file = namedPath(named); !file.empty()) return expandHome(file);
  auto dir = userConfigDir();
  if (!dir) {
    base::Error err = base::wrap("find user config directory", dir.error());
    err.hint = "name a settings file with --config PATH or TARN_CONFIG";
    return base::fail(std::move(err));
  }
  return joinPath(joinPath(*dir, "tarn"), "config.json");
}

namespace {

LoadResult loadAt(const std::string& path) {
  LoadResult res{Defaults(), path, {}};
  ReadResult file = readFile(res.path);
  if (file.notFound) return res;
  if (!file.status) {
    res.status = base::fail(base::wrap("read config " + res.path, file.status.error()));
    return res;
  }
  auto decoded = decode(file.data, res.config);
  // From here on the process holds the file's secrets (in the text read, if
  // nothing else): no core dump of it should carry them off.
  if (decoded && (!decoded->APIKey.empty() || !decoded->Headers.empty())) {
    base::keepOutOfCoreDumps();
  }
  if (!decoded) {
    res.status = base::fail(base::wrap("parse config " + res.path, decoded.error()));
    return res;
  }
  res.config = decoded->WithDefaults();
  res.status = res.config.Validate();
  return res;
}

base::Status makeConfigDir(const std::string& path) {
  if (auto s = makeDirsPrivate(dirName(path)); !s) {
    return base::fail(base::wrap("create config directory", s.error()));
  }
  return {};
}

// Whether the URL has user information ("user:password@host"): the part
// between "://" and the path holds an "@".
bool hasUserInfo(std::string_view url) {
  const std::size_t sep = url.find("://");
  const std::size_t start = sep == std::string_view::npos ? 0 : sep + 3;
  const std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
  return authority.find('@') != std::string_view::npos;
}

// Whether the settings hold a credential: the API key, a header (an access
// proxy's token) or a password in the URL.
bool holdsSecret(const Config& c) {
  return !c.APIKey.empty() || !c.Headers.empty() || hasUserInfo(c.URL);
}

base::Result<std::string> saveAt(const std::string& path, const Config& cfg) {
  const Config c = cfg.WithDefaults();
  if (auto s = c.Validate(); !s) return base::fail(s.error());
  if (auto s = makeConfigDir(path); !s) return base::fail(s.error());
  // Encoding a plain record of texts and booleans cannot fail, so the
  // "encode config" failure has no path here.
  const std::string text = encode(c) + "\n";
  if (auto s = writeFilePrivate(path, text, holdsSecret(c)); !s) {
    return base::fail(base::wrap("write config " + path, s.error()));
  }
  return path;
}

}  // namespace

LoadResult Load(std::string_view named) {
  auto path = Path(named);
  if (!path) {
    // With no file named and no folder to look in (a service started without
    // a home), there is no file to read: the defaults hold, as for a missing
    // file. A named file that cannot be found stays an error.
    if (namedPath(named).empty()) return LoadResult{Defaults(), {}, {}};
    return LoadResult{Defaults(), {}, base::fail(path.error())};
  }
  return loadAt(*path);
}

base::Result<std::string> Save(const Config& cfg, std::string_view named) {
  auto path = Path(named);
  if (!path) return path;
  return saveAt(*path, cfg);
}

base::Result<std::string> Edit(
    std::string_view named,
    const std::function<base::Result<Config>(const LoadResult& loaded)>& change) {
  auto path = Path(named);
  if (!path) return path;
  // The lock file lives beside the settings file, so the folder comes first.
  if (auto s = makeConfigDir(*path); !s) {
    // A file that cannot be read says more than the folder that cannot be made.
    if (LoadResult loaded = loadAt(*path); !loaded.status) {
      return base::fail(loaded.status.error());
    }
    return base::fail(s.error());
  }
  auto lock = FileLock::acquire(*path);
  if (!lock) return base::fail(base::wrap("lock config", lock.error()));
  auto changed = change(loadAt(*path));
  if (!changed) return base::fail(changed.error());
  return saveAt(*path, *changed);
}

std::optional<bool> parseBoolSyntax(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") {
    return false;
  }
  return std::nullopt;
}

base::Result<bool> parseBool(std::string_view s) {
  if (const auto b = parseBoolSyntax(s)) return *b;
  const std::string lower = base::toLowerAscii(s);
  if (lower == "on" || lower == "yes") return true;
  if (lower == "off" || lower == "no") return false;
  return base::fail("invalid bool " + base::quote(s));
}

namespace {

// Puts the value of `tarn config set` into the setting's field.
base::Status assign(const Setting& s, Config& c, const std::string& v) {
  if (s.type == SettingType::boolean) {
    const auto b = parseBool(v);
    if (!b) return base::fail(b.error());
    c.*s.field.flag = *b;
  } else if (s.type == SettingType::headers) {
    // The value is the JSON object the file holds; an empty value clears it.
    const std::string member = fileName(s);
    auto decoded =
        decode(v.empty() ? std::string("{}") : "{\"" + member + "\":" + v + "}", Config{});
    if (!decoded) {
      return base::fail(base::wrap("invalid config " + std::string(s.name), decoded.error()));
    }
    c.*s.field.headers = std::move((*decoded).*s.field.headers);
  } else {
    c.*s.field.text = v;
  }
  return {};
}

}  // namespace

base::Result<Config> Set(const Config& cfg, std::string_view key, std::string_view value) {
  const std::string k(base::trimSpace(base::toLower(key)));
  const Setting* setting = findSetting(k);
  if (setting == nullptr) return base::fail("unknown config key " + base::quote(k));
  Config c = cfg;
  if (auto s = assign(*setting, c, std::string(base::trimSpace(value))); !s) {
    return base::fail(s.error());
  }
  c = c.WithDefaults();
  if (auto s = c.Validate(); !s) return base::fail(s.error());
  return c;
}

}  // namespace tarn::config
