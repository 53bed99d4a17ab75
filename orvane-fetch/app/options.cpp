/*
 * Keeps named text and boolean options in a map and fills them from an argument list. Defining an
 * option hands out a pointer into its map node, and parsing later writes to that same node, so
 * callers define first, parse next and read through the pointers last. Options set before a parse
 * error keep their new values. The listing reads the separately stored default text, so parsing
 * does not change it.
 */
#include "app/options.h"

#include <array>
#include <optional>
#include <utility>

#include "base/quote_text.h"

namespace orvane {
namespace {

// Matches whole words with exact case: "True" is accepted, while "tRUE" and the empty text of
// "-verbose=" give nullopt, which Parse turns into an error.
std::optional<bool> ParseBoolWord(std::string_view word) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0",     "f",     "F",
                                                             "FALSE", "false", "False"};
  for (std::string_view candidate : kTrue) {
    if (word == candidate) return true;
  }
  for (std::string_view candidate : kFalse) {
    if (word == candidate) return false;
  }
  return std::nullopt;
}

ParseOutcome Failure(std::string message) {
  return ParseOutcome{ParseOutcome::Kind::kError, std::move(message)};
}

}  // namespace

std::string* OptionSet::DefineText(std::string name, std::string defaultText, std::string help) {
  auto [it, inserted] = options_.try_emplace(std::move(name));
  if (inserted) {
    it->second.help = std::move(help);
    // Copied here because the next line moves the string away; swapping the two lines would leave
    // the listed default unspecified.
    it->second.defaultText = defaultText;
    it->second.text = std::move(defaultText);
  }
  return &it->second.text;
}

bool* OptionSet::DefineBool(std::string name, bool defaultValue, std::string help) {
  auto [it, inserted] = options_.try_emplace(std::move(name));
  if (inserted) {
    it->second.help = std::move(help);
    it->second.defaultText = defaultValue ? "true" : "false";
    it->second.isBool = true;
    it->second.flag = defaultValue;
  }
  return &it->second.flag;
}

ParseOutcome OptionSet::Parse(const std::vector<std::string>& args) {
  std::size_t next = 0;
  while (next < args.size()) {
    const std::string& arg = args[next];
    // An empty argument or a lone "-" ends the options just as a plain word does; whatever follows
    // is left unread and the outcome is still kOk.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;

    std::string_view name(arg);
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    // Refuses what is left of "---os" or "-=x". After this test the name has at least one
    // character and does not start with "=".
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Failure("bad flag syntax: " + arg);
    }
    ++next;

    std::optional<std::string_view> value;
    // Only the first "=" splits, so "-output=a=b" gives the name "output" and the value "a=b".
    if (const std::size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    const auto found = options_.find(std::string(name));
    if (found == options_.end()) {
      // Help is recognised only when the lookup fails, so a set that defines its own "help" or "h"
      // option takes precedence.
      if (name == "help" || name == "h") return ParseOutcome{ParseOutcome::Kind::kHelp, {}};
      return Failure("flag provided but not defined: -" + std::string(name));
    }
    Option& option = found->second;

    if (option.isBool) {
      // A boolean never takes the next argument: "-verbose false" sets the flag to true, and
      // parsing then stops at "false".
      if (!value) {
        option.flag = true;
        continue;
      }
      const std::optional<bool> parsed = ParseBoolWord(*value);
      if (!parsed) {
        const std::string quoted = QuoteText(*value);
        return Failure("invalid boolean value " + quoted + " for -" + std::string(name) +
                       ": ParseBool: parsing " + quoted + ": invalid syntax");
      }
      option.flag = *parsed;
      continue;
    }

    // The next argument is taken whatever it looks like, so "-os -arch" stores "-arch" as the os.
    // With "-os=" the value is present but empty, and nothing more is consumed.
    if (!value) {
      if (next >= args.size()) return Failure("flag needs an argument: -" + std::string(name));
      value = args[next];
      ++next;
    }
    // A repeated option overwrites the earlier value, so the last one wins.
    option.text = std::string(*value);
  }
  return ParseOutcome{};
}

std::string OptionSet::OptionList() const {
  std::string out;
  for (const auto& [name, option] : options_) {
    out += "  -";
    out += name;
    out += '=';
    out += option.isBool ? option.defaultText : QuoteText(option.defaultText);
    out += ": ";
    out += option.help;
    out += '\n';
  }
  return out;
}

std::string OptionSet::UsageText(std::string_view programPath) const {
  std::string out = "Usage of ";
  out += programPath;
  out += ":\n";
  out += OptionList();
  return out;
}

Options DefineOptions(OptionSet& set) {
  Options options;
  options.hostname = set.DefineText(
      "hostname", std::string(kDefaultHostname),
      "The hostname of the release web server. Default: " + std::string(kDefaultHostname));
  options.os = set.DefineText("os", "", "The operating system (ex. linux, win32, osx)");
  options.arch = set.DefineText("arch", "", "The CPU architecture (ex. x86_64, i686)");
  options.verbose = set.DefineBool("verbose", false, "Verbose output for each fetch");
  options.minVersion = set.DefineText("minVersion", "",
                                      "The minimum major.minor version to download (ex. 2.4, 2.6)");
  options.output = set.DefineText("output", ".", "The target directory for orvanedb releases");
  return options;
}

}  // namespace orvane
