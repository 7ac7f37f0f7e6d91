// The command-line flag parser, with the dashboard's kinds of flags; the
// input is the argument list, one argument per line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "fuzz_check.hpp"
#include "tarn/flags.hpp"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  std::vector<std::string> args;
  std::string_view text = fuzz::asText(data, size);
  while (!text.empty()) {
    const auto nl = text.find('\n');
    args.emplace_back(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }

  cli::FlagSet flags("tarn");
  std::string url;
  base::Duration interval = 0;
  bool once = false;
  flags.textFlag("url", &url, "http://default", "Komari base URL");
  flags.durationFlag("interval", &interval, 5 * base::kSecond, "refresh interval");
  flags.boolFlag("once", &once, false, "fetch once");
  flags.setOutput(sink, sink);
  const auto outcome = flags.parse(args);
  if (outcome != cli::ParseOutcome::ok) return 0;
  // What is left is the tail of the arguments, untouched.
  const auto& rest = flags.args();
  fuzz::check(rest.size() <= args.size(), "more arguments left than given");
  for (std::size_t i = 0; i < rest.size(); ++i) {
    fuzz::check(rest[i] == args[args.size() - rest.size() + i], "left arguments are not the tail",
                rest[i]);
  }
  return 0;
}
