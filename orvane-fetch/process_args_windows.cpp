// windows.h first: shellapi.h relies on its types.
#include <windows.h>

#include <shellapi.h>

#include "process_args.h"

namespace orvane {
namespace {

std::string ToUtf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

// CommandLineToArgvW puts the pointer array and its strings in one block, so one LocalFree
// releases both.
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
  for (int i = 0; i < count; ++i) args.push_back(ToUtf8(wide[i]));
  return args;
}

}  // namespace orvane
