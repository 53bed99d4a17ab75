#include <vector>

#include "base/confined_directory.h"
#include "base/path.h"
#include "base/windows_api_windows.h"

// Windows offers no open relative to a directory handle through its documented calls, so each
// element is judged by its attributes, which describe a reparse point itself rather than what it
// points to, and the file is opened with FILE_FLAG_OPEN_REPARSE_POINT and judged by its handle.
namespace orvane {

namespace {

constexpr std::string_view kIsADirectory = "is a directory";
constexpr std::string_view kIsADevice = "is a device, not a file";

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// How the walk to a directory ended: `path` is the element where it stopped.
struct Walked {
  DWORD error = 0;  // the system's code; 0 on success
  bool link = false;
  bool notDirectory = false;
  std::string path;
};

// Makes each missing directory of the first `count` elements below `root`.
Walked WalkDirectories(const std::string& root, const std::vector<std::string>& elements,
                       size_t count) {
  std::string name;
  for (size_t i = 0; i < count; ++i) {
    if (!name.empty()) name += '/';
    name += elements[i];
    Walked walked;
    walked.path = PathJoin(root, name);
    const std::wstring wide = windows::FileApiPath(walked.path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (::CreateDirectoryW(wide.c_str(), nullptr)) continue;
      walked.error = ::GetLastError();
      // Lost a race with another maker: judge what stands there now.
      attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return walked;
      walked.error = 0;
    }
    walked.link = IsReparsePoint(attributes);
    walked.notDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (walked.link || walked.notDirectory) return walked;
  }
  return {};
}

}  // namespace

class ConfinedDirectory::Host {
 public:
  // The directory itself may be reached through links, so only its existence is checked.
  Error MakeRoot(const std::string& path) {
    if (rootMade) return Error();
    const std::string dir = CleanPath(path);
    if (Error refused = RefuseNulPath("open", dir)) return refused;
    if (!windows::IsDirectory(windows::FileApiPath(dir))) {
      if (Error made = orvane::MakeDirectories(dir)) return made;
    }
    rootMade = true;
    return Error();
  }

  bool rootMade = false;
  // The directory of the last file opened, as most archives hold runs of files in one folder.
  std::string cachedName;
  bool cached = false;
};

ConfinedDirectory::ConfinedDirectory(std::string path)
    : path_(std::move(path)), host_(std::make_unique<Host>()) {}

ConfinedDirectory::~ConfinedDirectory() = default;

Error ConfinedDirectory::OpenOnHost() {
  return host_->MakeRoot(path_);
}

ConfinedDirectory::Failure ConfinedDirectory::MakeDirectoriesOnHost(
    const std::vector<std::string>& elements) {
  const Walked walked = WalkDirectories(path_, elements, elements.size());
  if (walked.link) return Failure::Through(walked.path);
  if (walked.notDirectory) {
    return Failure::Of(windows::FileOpError("mkdir", walked.path, ERROR_ALREADY_EXISTS));
  }
  if (walked.error != 0) {
    return Failure::Of(windows::FileOpError("mkdir", walked.path, walked.error));
  }
  return {};
}

ConfinedDirectory::Failure ConfinedDirectory::MakeFileOnHost(
    const std::vector<std::string>& elements, std::string outPath, const FileIdentity& keep,
    OutputFile& file) {
  std::string parentName;
  for (size_t i = 0; i + 1 < elements.size(); ++i) parentName += elements[i] + "/";
  if (!host_->cached || host_->cachedName != parentName) {
    const Walked walked = WalkDirectories(path_, elements, elements.size() - 1);
    if (walked.link) return Failure::Through(walked.path);
    // What CreateFileW says for a path through a file.
    if (walked.notDirectory) {
      return Failure::Of(windows::FileOpError("open", outPath, ERROR_PATH_NOT_FOUND));
    }
    if (walked.error != 0) return Failure::Of(windows::FileOpError("open", outPath, walked.error));
    host_->cachedName = parentName;
    host_->cached = true;
  }
  const std::wstring wide = windows::FileApiPath(outPath);
  // No security attributes: child processes do not inherit the handle. Opened without
  // truncating it, as it may be the file to keep.
  windows::OwnedHandle opened(::CreateFileW(
      wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const DWORD code = ::GetLastError();
  if (!opened.valid()) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (IsReparsePoint(attributes)) return Failure::Through(outPath);
    // The system says only "access is denied" for a directory in the way.
    if (windows::IsDirectory(wide)) return Failure::Of(FileOpError("open", outPath, kIsADirectory));
    return Failure::Of(windows::FileOpError("open", outPath, code));
  }
  // Names such as NUL, CON or COM1 open a device in every directory.
  if (::GetFileType(opened.get()) != FILE_TYPE_DISK) {
    return Failure::Of(FileOpError("open", outPath, kIsADevice));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(opened.get(), &info)) {
    return Failure::Of(windows::FileOpError("open", outPath, ::GetLastError()));
  }
  if (IsReparsePoint(info.dwFileAttributes)) return Failure::Through(outPath);
  if (code == ERROR_ALREADY_EXISTS) {
    const FileIdentity found{
        true, info.dwVolumeSerialNumber,
        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (keep.known && found == keep) return Failure::Kept();
    if (!::SetEndOfFile(opened.get())) {
      return Failure::Of(windows::FileOpError("open", outPath, ::GetLastError()));
    }
  }
  file = OutputFile(std::move(outPath), reinterpret_cast<std::intptr_t>(opened.Release()));
  return {};
}

}  // namespace orvane
