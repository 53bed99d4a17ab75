#pragma once
// The command line: an option set of named text and boolean options with defaults and help
// texts, its parser (single or double dash, "name=value", "--" and the first non-option end
// it), its usage text, and the tool's six options.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::string_view kDefaultHostname = "releases.orvanedb.org";

struct ParseOutcome {
  enum class Kind { kOk, kError, kHelp };
  Kind kind = Kind::kOk;
  std::string message;  // the error line, without newline, for kError
};

class OptionSet {
 public:
  // Each gives back a handle to the option's value, valid for the set's lifetime. Names are
  // unique; defining a name twice keeps the first definition.
  std::string* DefineText(std::string name, std::string defaultText, std::string help);
  bool* DefineBool(std::string name, bool defaultValue, std::string help);

  // Reads `args` (the arguments after the program path) from the left; stops at the first
  // error, a help request, "--", or the first argument that is not an option.
  ParseOutcome Parse(const std::vector<std::string>& args);

  // One line per option in byte order of the names, showing the default, never the value.
  std::string OptionList() const;
  // "Usage of <programPath>:" and the option list.
  std::string UsageText(std::string_view programPath) const;

 private:
  struct Option {
    std::string help;
    std::string defaultText;
    bool isBool = false;
    std::string text;
    bool flag = false;
  };
  std::map<std::string, Option> options_;  // map nodes never move, so handles stay valid
};

// Handles to the tool's six option values.
struct Options {
  std::string* hostname = nullptr;
  std::string* os = nullptr;
  std::string* arch = nullptr;
  bool* verbose = nullptr;
  std::string* minVersion = nullptr;
  std::string* output = nullptr;
};

// Defines the tool's six options in `set`.
Options DefineOptions(OptionSet& set);

}  // namespace orvane
