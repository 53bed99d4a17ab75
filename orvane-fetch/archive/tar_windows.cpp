/*
 * Runs `tar` with CreateProcessW and turns its exit code into an Error. RunTarOnSearchPath finds
 * the program with the PATHEXT extensions, builds a command line for either an ordinary executable
 * or a batch file, and starts it with NUL as its standard streams. InheritList restricts the child
 * to those handles. The call blocks without a time limit until the process ends.
 */
#include <string_view>
#include <vector>

#include "archive/program_lookup.h"
#include "archive/tar.h"
#include "archive/windows_command_line.h"
#include "base/ascii_case.h"
#include "base/windows_api_windows.h"

namespace orvane::archive {

namespace {

// There is no execute bit to test here: an existing path that is not a directory is enough, as the
// extension already came from the search rules.
bool IsRunnableFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(windows::FileApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Case is ignored because the extension is spelled as PATHEXT has it, for example ".CMD".
bool IsBatchFile(std::string_view path) {
  return EndsWithIgnoringAsciiCase(path, ".bat") || EndsWithIgnoringAsciiCase(path, ".cmd");
}

std::string CommandInterpreter() {
  wchar_t directory[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(directory, MAX_PATH);
  // The function returns 0 on failure, and the size it needs when the buffer is too small. Only a
  // smaller value is the length of a string it wrote.
  if (length == 0 || length >= MAX_PATH) return "cmd.exe";
  return windows::Utf8(std::wstring_view(directory, length)) + "\\cmd.exe";
}

// The handle must be inheritable, since a handle list may only name inheritable handles.
windows::OwnedHandle OpenNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inheritable = {};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  return windows::OwnedHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inheritable, OPEN_EXISTING, 0, nullptr));
}

// The list that limits what the child inherits to the handles named in it.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    // The first call is expected to fail: it only reports how many bytes a list with one attribute
    // needs.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      error_ = ::GetLastError();
      // Keeps the destructor from deleting a list that was never initialized.
      list_ = nullptr;
      return;
    }
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      error_ = ::GetLastError();
    }
  }
  ~InheritList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  // list_ points into this object's own storage_, so a copy would refer to, and delete, the other
  // object's list.
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;

  DWORD error() const { return error_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  // The attribute list stores a pointer to this array, not its contents, so the array has to live
  // as long as the list.
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DWORD error_ = ERROR_SUCCESS;
};

Error StartFailure(const std::string& program, DWORD code) {
  return Error::Text("fork/exec " + program + ": " + windows::SystemMessage(code));
}

}  // namespace

Error RunTar(const std::string& filePath, const std::string& outputDir) {
  return RunTarOnSearchPath(windows::EnvironmentValue(L"PATH"), filePath, outputDir);
}

Error RunTarOnSearchPath(const std::string& searchPath, const std::string& filePath,
                         const std::string& outputDir) {
  // The backslash comes first and is the one inserted, but either ending is recognized: "C:\bin"
  // gives "C:\bin\tar.EXE" and "C:/bin/" gives "C:/bin/tar.EXE".
  const SearchRules rules{';', ExtensionsFromPathExt(windows::EnvironmentValue(L"PATHEXT")), "\\/"};
  const std::optional<std::string> program = FindProgram("tar", searchPath, rules, IsRunnableFile);
  if (!program) return Error::Text("exec: \"tar\": executable file not found in %PATH%");

  std::string application = *program;
  std::string commandLine;
  if (IsBatchFile(*program)) {
    // Started directly, a batch file would be run by cmd.exe with the command line as it
    // stands, so that a name holding "&" could run commands of its own.
    Result<std::string> line = BatchCommandLine(*program, {"-xf", filePath, "-C", outputDir});
    if (line.error) return Error::Text("fork/exec " + *program + ": " + line.error.Message());
    // The process to start is now cmd.exe, and the batch file appears only inside the command
    // line. Error messages keep naming *program.
    application = CommandInterpreter();
    commandLine = std::move(line.value);
  } else {
    commandLine = WindowsCommandLine({"tar", "-xf", filePath, "-C", outputDir});
  }

  const windows::OwnedHandle nullIn = OpenNullDevice(GENERIC_READ);
  const windows::OwnedHandle nullOut = OpenNullDevice(GENERIC_WRITE);
  if (!nullIn.valid() || !nullOut.valid()) return StartFailure(*program, ::GetLastError());
  // Declared after the two handles, so it is destroyed before they are closed.
  const InheritList inherit({nullIn.get(), nullOut.get()});
  if (inherit.error() != ERROR_SUCCESS) return StartFailure(*program, inherit.error());

  STARTUPINFOEXW startup = {};
  // The size of the extended structure, which must go with EXTENDED_STARTUPINFO_PRESENT below for
  // lpAttributeList to be used.
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nullIn.get();
  startup.StartupInfo.hStdOutput = nullOut.get();
  startup.StartupInfo.hStdError = nullOut.get();
  startup.lpAttributeList = inherit.get();

  const std::wstring wideApplication = windows::Wide(application);
  std::wstring wideCommandLine = windows::Wide(commandLine);  // CreateProcessW may write to it
  PROCESS_INFORMATION started = {};
  // Inheritance has to be switched on (TRUE) for the handle list to work, and the list then
  // narrows it to the two NUL handles.
  if (!::CreateProcessW(wideApplication.c_str(), wideCommandLine.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                        &started)) {
    return StartFailure(*program, ::GetLastError());
  }
  const windows::OwnedHandle process(started.hProcess);
  // Not used further, but owned so that it gets closed.
  const windows::OwnedHandle thread(started.hThread);

  if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
    return Error::Text("wait: " + windows::SystemMessage(::GetLastError()));
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) {
    return Error::Text("wait: " + windows::SystemMessage(::GetLastError()));
  }
  if (code == 0) return Error();
  // DWORD is unsigned, so a process ended by exception 0xC0000005 gives "exit status 3221225477",
  // not a negative number.
  return Error::Text("exit status " + std::to_string(code));
}

}  // namespace orvane::archive
