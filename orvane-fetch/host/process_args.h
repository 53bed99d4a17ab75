#pragma once
// The process's command-line arguments as UTF-8 byte strings, the program path first.

#include <string>
#include <vector>

namespace orvane {

// `argc` and `argv` as main received them; on Windows the arguments are taken from the
// process's wide command line instead, so that text outside the code page survives.
std::vector<std::string> ProcessArguments(int argc, char** argv);

}  // namespace orvane
