#pragma once
// Windows command lines: a program there receives one string and splits it itself, by the
// rules of CommandLineToArgvW and the Microsoft C runtime, or, for a batch file, by cmd.exe's.
// Pure text, so the rules are tested on every host.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvane::archive {

// `arg` written so that the runtime's splitting gives it back whole: bare when it holds no
// space, tab, line feed, vertical tab or double quote and is not empty; otherwise between
// double quotes, with backslashes doubled where they precede a quote.
std::string QuoteWindowsArgument(std::string_view arg);

// The arguments quoted and joined by single spaces. Argument zero is split by simpler rules (no
// escapes), so it is only put between quotes when it holds a space or tab; it must hold no
// double quote.
std::string WindowsCommandLine(const std::vector<std::string>& args);

// The arguments of cmd.exe that run the batch file `batchPath` with `args` (its own name not
// among them), each one reaching it between double quotes, so that none of cmd.exe's
// characters (& | < > ^ ( )) acts on the command line. An argument that cmd.exe would change
// inside quotes as well (a double quote, a "%", a line break) cannot be passed: the error says
// which.
Result<std::string> BatchCommandLine(std::string_view batchPath,
                                     const std::vector<std::string>& args);

}  // namespace orvane::archive
