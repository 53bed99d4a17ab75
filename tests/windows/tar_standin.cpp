// tar_standin.exe: takes the place of tar in the tests of the tar runner. It appends to the file
// named by ORVANE_TAR_STANDIN_LOG, one item per line: its own path, its working directory, the
// kind of each standard handle (char, disk, pipe, none), whether the handle value named by
// ORVANE_TAR_STANDIN_PROBE is open in it ("probe open" / "probe closed"), then its arguments as
// CommandLineToArgvW splits them, and a line "end". With "-C DIR" among its arguments it writes
// DIR/unpacked.txt holding the argument after "-xf". It exits with ORVANE_TAR_STANDIN_EXIT
// (decimal or 0x hex), 0 without it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD size = GetEnvironmentVariableW(name, buffer, 32768);
  if (size == 0 || size >= 32768) return L"";
  return std::wstring(buffer, size);
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

const char* HandleKind(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return "char";
    case FILE_TYPE_DISK:
      return "disk";
    case FILE_TYPE_PIPE:
      return "pipe";
    default:
      return "unknown";
  }
}

void AppendFile(const std::wstring& path, const std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> argv;
  for (int i = 0; args != nullptr && i < count; ++i) argv.emplace_back(args[i]);
  if (args != nullptr) LocalFree(args);

  const std::wstring log = Env(L"ORVANE_TAR_STANDIN_LOG");
  if (!log.empty()) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    std::string text = Utf8(self) + "\n" + Utf8(cwd) + "\n";
    text += std::string(HandleKind(STD_INPUT_HANDLE)) + " " + HandleKind(STD_OUTPUT_HANDLE) + " " +
            HandleKind(STD_ERROR_HANDLE) + "\n";
    const std::wstring probe = Env(L"ORVANE_TAR_STANDIN_PROBE");
    if (!probe.empty()) {
      const auto value = static_cast<uintptr_t>(std::wcstoull(probe.c_str(), nullptr, 0));
      DWORD flags = 0;
      const bool open = GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
      text += open ? "probe open\n" : "probe closed\n";
    }
    for (const std::wstring& arg : argv) text += Utf8(arg) + "\n";
    text += "end\n";
    AppendFile(log, text);
  }

  for (size_t i = 0; i + 1 < argv.size(); ++i) {
    if (argv[i] != L"-C") continue;
    std::string archive;
    for (size_t j = 0; j + 1 < argv.size(); ++j) {
      if (argv[j] == L"-xf") archive = Utf8(argv[j + 1]);
    }
    AppendFile(argv[i + 1] + L"\\unpacked.txt", archive);
  }

  const std::wstring code = Env(L"ORVANE_TAR_STANDIN_EXIT");
  ExitProcess(code.empty() ? 0u : static_cast<UINT>(std::wcstoul(code.c_str(), nullptr, 0)));
}
