// windows.h (through windows_api.h) first: shellapi.h relies on its types.
#include "base/windows_api_windows.h"

#include <shellapi.h>

#include "host/process_args.h"

namespace orvane {
namespace {

struct LocalFreeGuard {
  wchar_t** pointer;
  ~LocalFreeGuard() { ::LocalFree(pointer); }
};

}  // namespace

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    std::vector<std::string> args;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
    return args;
  }
  const LocalFreeGuard guard{wide};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(windows::Utf8(wide[i]));
  return args;
}

}  // namespace orvane
