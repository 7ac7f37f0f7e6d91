// The fixed texts of the command line.
#include <fmt/core.h>

#include <string>
#include <string_view>

#include "config/config.hpp"
#include "config/settings.hpp"
#include "net/url.hpp"
#include "tarn/build_info.hpp"
#include "tarn/command_table.hpp"
#include "tarn/commands.hpp"
#include "tarn/flag_table.hpp"
#include "tui/state/key_bindings.hpp"

namespace tarn::cli {

void printHelp(std::FILE* out) {
  std::string usage;
  for (const Command& c : commands()) (usage += "  " + usageLine(c)) += '\n';
  constexpr std::string_view examples =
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
  fmt::print(out, "tarn - Komari terminal UI\n\nUsage:\n{}\nFlags:\n{}{}", usage,
             flagHelpLines(Parser::dashboard, 16), examples);
}

void printVersion(std::FILE* out) {
  fmt::print(out, "tarn {}\ncommit: {}\nbuilt:  {}\n", kVersion, kCommit, kDate);
}

void printConfigHelp(std::FILE* out, std::string_view settingsFile) {
  const auto path = config::Path(settingsFile);
  const Command& config = *findCommand("config");
  std::string commandLines;
  for (const Subcommand& w : config.words) (commandLines += "  " + usageLine(config, w)) += '\n';
  std::string keys;
  for (const config::Setting& s : config::settings()) {
    keys += fmt::format("  {:<8}  {}\n", s.name, settingHelp(s));
  }
  fmt::print(out,
             "tarn config - persistent settings\n"
             "\n"
             "Default path:\n"
             "  {}\n"
             "\n"
             "Commands:\n"
             "{}"
             "\n"
             "Keys:\n"
             "{}"
             "\n"
             "Precedence:\n"
             "  defaults < config file < environment variables < command-line flags\n",
             path ? *path : std::string("<user-config-dir>/tarn/config.json"), commandLines, keys);
}

void printKeysHelp(std::FILE* out) {
  std::string text = "tarn keys\n";
  for (const auto& layer : tui::state::kLayers) {
    (text += '\n') += layer.title;
    text += ":\n";
    for (const std::string& line : tui::state::keyHelpLines(layer.layer)) (text += line) += '\n';
  }
  fmt::print(out, "{}", text);
}

void printUpdateHelp(std::FILE* out) {
  fmt::print(out,
             "tarn update - update tarn from Gitea Releases\n"
             "\n"
             "Usage:\n"
             "  tarn update [flags]\n"
             "\n"
             "Flags:\n"
             "{}"
             "\n"
             "Default API URL:\n"
             "  {}\n"
             "\n"
             "Examples:\n"
             "  tarn update --check\n"
             "  tarn update\n"
             "  tarn update --tag v0.1.0\n"
             "\n"
             "Private repositories:\n"
             "  TARN_UPDATE_TOKEN=your_token tarn update\n",
             flagHelpLines(Parser::update, 15), net::maskUserInfo(kDefaultUpdateAPIURL));
}

}  // namespace tarn::cli
