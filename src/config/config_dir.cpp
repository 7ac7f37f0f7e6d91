/*
 * Cleans, splits and joins paths by their text alone, without asking the file system, and reads
 * environment variables for the platform code. pathSeparator() selects the Windows or the '/'
 * rules at run time, so one body of code serves both. dirName and joinPath do only their own cut
 * or join and leave the tidying to cleanPath.
 */
#include "config/config_dir.hpp"

#include <cstdlib>

#include "base/native.hpp"
#include "config/system.hpp"

namespace tarn::config {
namespace {

bool windowsPaths() { return pathSeparator() == '\\'; }

// Outside Windows a backslash is an ordinary character in a name.
bool isSeparator(char c) { return c == '/' || (windowsPaths() && c == '\\'); }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a leading Windows volume name: "C:" or "\\host\share"; 0 on
// other platforms.
std::size_t volumeNameLength(std::string_view path) {
  if (!windowsPaths()) return 0;
  if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return 2;
  // Five characters is the shortest form, "\\h\s"; the test for '.' keeps device paths such as
  // "\\.\x" from counting as a host.
  if (path.size() >= 5 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]) &&
      path[2] != '.') {
    // A UNC name: two separators, a host, a separator and a share name.
    std::size_t n = 3;
    while (n < path.size() && !isSeparator(path[n])) ++n;
    // Without a share name after the host there is no volume, and the result is 0.
    if (n + 1 < path.size() && !isSeparator(path[n + 1])) {
      ++n;
      while (n < path.size() && !isSeparator(path[n])) ++n;
      return n;
    }
  }
  return 0;
}

std::string withSeparators(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (isSeparator(c)) c = pathSeparator();
  }
  return out;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  const char sep = pathSeparator();
  const std::size_t volLen = volumeNameLength(path);
  const std::string vol = withSeparators(path.substr(0, volLen));
  path.remove_prefix(volLen);
  if (path.empty()) {
    // "C:" alone becomes "C:.", the current directory on that drive, while a share is complete as
    // it stands.
    if (volLen > 1 && vol[1] != ':') return vol;  // a bare UNC share
    return vol + ".";
  }

  const bool rooted = isSeparator(path[0]);
  const std::size_t n = path.size();
  std::string out;
  std::size_t r = 0;
  std::size_t dotdot = 0;  // where ".." can no longer remove an element
  if (rooted) {
    out.push_back(sep);
    r = 1;
    dotdot = 1;
  }
  while (r < n) {
    if (isSeparator(path[r])) {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || isSeparator(path[r + 1]))) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || isSeparator(path[r + 2]))) {
      r += 2;
      // Cuts the last element together with its separator: "a/b" becomes "a", but "/a" keeps its
      // root.
      if (out.size() > dotdot) {
        std::size_t w = out.size() - 1;
        while (w > dotdot && !isSeparator(out[w])) --w;
        out.resize(w);
      } else if (!rooted) {
        // A relative path keeps a ".." it cannot resolve, and dotdot moves past it so that a later
        // ".." cannot remove it: "a/../../b" gives "../b". In a rooted path it is dropped.
        if (!out.empty()) out.push_back(sep);
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back(sep);
      for (; r < n && !isSeparator(path[r]); ++r) out.push_back(path[r]);
    }
  }
  if (out.empty()) out = ".";
  return vol + out;
}

std::string dirName(std::string_view path) {
  const std::size_t volLen = volumeNameLength(path);
  std::size_t i = path.size();
  while (i > volLen && !isSeparator(path[i - 1])) --i;
  const std::string dir = cleanPath(path.substr(volLen, i - volLen));
  // A share followed by no directory is returned without the "." that cleanPath gives for empty
  // text.
  if (dir == "." && volLen > 2) return std::string(path.substr(0, volLen));
  return std::string(path.substr(0, volLen)) + dir;
}

std::string joinPath(std::string_view dir, std::string_view name) {
  // Joining an empty dir would put a separator in front and turn a relative name into a rooted
  // one.
  if (dir.empty()) return name.empty() ? std::string() : cleanPath(name);
  if (name.empty()) return cleanPath(dir);
  std::string joined(dir);
  joined.push_back(pathSeparator());
  joined.append(name);
  return cleanPath(joined);
}

}  // namespace tarn::config

namespace tarn::config::sys {

// An unset variable and an empty one look the same to callers.
std::string env(const char* name) {
  return base::getEnv(name).value_or(std::string());
}

// `missing` is the whole error text, returned when the variable is unset or empty.
base::Result<std::string> requireEnv(const char* name, const char* missing) {
  std::string value = env(name);
  if (value.empty()) return base::fail(missing);
  return value;
}

}  // namespace tarn::config::sys
