#include "archive/windows_command_line.h"

#include "base/quote_text.h"

namespace orvane::archive {

std::string QuoteWindowsArgument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only in front of a quote: there each one is doubled, and the quote
    // itself escaped.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so trailing backslashes are doubled too.
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string WindowsCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) {
      line += ' ';
      line += QuoteWindowsArgument(args[i]);
    } else if (args[i].empty() || args[i].find_first_of(" \t") != std::string::npos) {
      line += '"' + args[i] + '"';
    } else {
      line += args[i];
    }
  }
  return line;
}

Result<std::string> BatchCommandLine(std::string_view batchPath,
                                     const std::vector<std::string>& args) {
  // /d: no AutoRun commands; /e:ON /v:OFF: fixed extensions, no delayed "!" expansion; /s /c:
  // the outer quotes are removed and the rest is run as it stands.
  std::string inner;
  std::vector<std::string_view> parts = {batchPath};
  parts.insert(parts.end(), args.begin(), args.end());
  for (const std::string_view part : parts) {
    if (part.find_first_of("\"%\r\n") != std::string_view::npos) {
      return {"", Error::Text("the argument " + QuoteBytes(part) +
                              " cannot be passed to a batch file safely")};
    }
    if (!inner.empty()) inner += ' ';
    inner += '"';
    inner += part;
    inner += '"';
  }
  return {"cmd.exe /d /e:ON /v:OFF /s /c \"" + inner + "\"", Error()};
}

}  // namespace orvane::archive
