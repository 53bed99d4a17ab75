#include "host/process_args.h"

namespace orvane {

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace orvane
