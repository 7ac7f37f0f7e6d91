/*
 * Cuts a name down to its last element without allocating: both public functions return a view
 * into the caller's text or a literal, so the result must not outlive the name passed in.
 */
#include "update/paths.hpp"

namespace tarn::update {

namespace {

std::string_view lastElement(std::string_view name, std::string_view separators,
                             std::string_view onlySeparators) {
  if (name.empty()) return ".";
  while (!name.empty() && separators.find(name.back()) != std::string_view::npos) {
    name.remove_suffix(1);
  }
  if (name.empty()) return onlySeparators;
  // Trailing separators are gone by now, so the part after the last one left is not empty: "a/b//"
  // became "a/b" and gives "b".
  const auto at = name.find_last_of(separators);
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string_view slashBaseName(std::string_view name) { return lastElement(name, "/", "/"); }

std::string_view windowsBaseName(std::string_view name) {
  if (name.empty()) return ".";
  constexpr std::string_view kSeparators = "/\\";
  while (!name.empty() && kSeparators.find(name.back()) != std::string_view::npos) {
    name.remove_suffix(1);
  }
  // The drive prefix goes after the trailing separators, so "C:\\" ends up empty.
  if (name.size() >= 2 && name[1] == ':' && isAsciiLetter(name[0])) name.remove_prefix(2);
  // Both "C:\" and a bare "C:" arrive here empty and give "\".
  if (name.empty()) return "\\";
  return lastElement(name, kSeparators, "\\");
}

}  // namespace tarn::update
